// The social stores: friends, requests, blocked users, direct conversations, profiles and notes.
export {
  acceptFriendRequest,
  blockUser,
  cancelFriendRequest,
  getBlockedUsers,
  getFriends,
  getFriendshipStatus,
  getMutualFriends,
  getMutualServers,
  getPendingRequests,
  getSentRequests,
  initializeFriendsData,
  loadAllRelationships,
  rejectFriendRequest,
  removeFriend,
  searchUsers,
  sendFriendRequest,
  unblockUser,
  type DataResult,
  type FriendshipStatus,
} from './friends';
export {
  applyDmConversationDeletion,
  deleteDmConversation,
  getConversations,
  previewOf,
  updateConversationLastMessage,
  type LastMessage,
} from './conversations';
export { fetchUserProfile, getCachedProfile, invalidateProfile, type UserProfile } from './profiles';
export { loadNotes, saveUserNote, updateNoteFromEvent, useNoteStore, userNoteState } from './notes';
export { fetchFriendPresences } from './presences';
export { friendProc, userProc, USER_UPDATED_EVENT } from './processors';
export { resetFriendState, resetSocialState } from './reset';
export { friendState, useFriendStore, type FriendState } from './state';
export { socialSnapshot, subscribeSocial, type SocialSnapshot } from './view';
export type { BlockedUser, DmConversation, FriendRequest, Friendship } from './records';
