// The user panel: the signed-in user, the status menu, the custom status dialog and the settings link.
export { changeStatus, currentCustomStatus, saveCustomStatus, statusOf, STATUSES, type CustomStatus, type OwnStatus } from './status';
export { CustomStatusDialog } from './CustomStatusDialog';
export { userPanelPorts, type UserPanelPorts } from './ports';
export { UserInfoPanel } from './UserInfoPanel';
