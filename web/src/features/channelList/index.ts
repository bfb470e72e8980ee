// The channel list's state and operations: the grouped view, collapse memory, drop plans, the
// server layout operations and the voice occupants.
import { createStoreHook } from '../../lib/storeHook';
import { voiceOccupancy } from './voiceOccupants';

export { readCollapsed, toggled, writeCollapsed, type CollapseMap } from './collapse';
export { categoryDrop, channelDrop, type CategoryOrder, type ChannelMove, type DropSide } from './dropPlan';
export {
  groupChannels,
  isUncategorised,
  syntheticGroupId,
  UNCATEGORIZED_NAME,
  waitsForCategories,
  type ChannelGroup,
} from './grouping';
export {
  createCategory,
  deleteCategory,
  moveChannel,
  reorderCategories,
  updateCategory,
  type CategoryLook,
} from './layoutActions';
export { channelListPorts, type ChannelListPorts, type MuteDuration } from './ports';
export {
  applyVoiceState,
  occupantsOf,
  resetVoiceOccupancy,
  voiceOccupancy,
  voiceOccupantProc,
  type VoiceOccupant,
  type VoiceState,
} from './voiceOccupants';

export const useVoiceOccupancy = createStoreHook(voiceOccupancy);
