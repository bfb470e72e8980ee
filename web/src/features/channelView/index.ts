// The channel view: the server page, the channel header, the forward dialog and their ports.
export { channelViewPorts } from './ports';
export type { ChannelListProps, ChannelViewPorts, MemberListProps, ScreeningStatus } from './ports';
export { ChannelHeader } from './ChannelHeader';
export type { ChannelHeaderProps } from './ChannelHeader';
export { ForwardMessageModal } from './ForwardMessageModal';
export { setPinned, togglePin } from './api';
