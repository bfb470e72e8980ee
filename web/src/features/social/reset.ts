// Everything the social stores hold for the signed-in user, dropped on a change of user.
import { abortFriendRequests } from './friends';
import { resetNotes } from './notes';
import { resetProfiles } from './profiles';
import { resetFriendFields } from './state';

export function resetFriendState(): void {
  abortFriendRequests();
  resetFriendFields();
}

export function resetSocialState(): void {
  resetFriendState();
  resetProfiles();
  resetNotes();
}
