// The server dialog (create a server, or join one by invite) and the texts of refused joins.
export { formatJoinError } from './formatJoinError';
export { inviteCodeOf, joinByInvite, type JoinOutcome } from './join';
export { serverModalPorts, type ServerModalPorts } from './ports';
export { ServerModal } from './ServerModal';
