// Thread events leave the router as window events for whichever view wants them.
import type { ProcessorTable } from './processors';

function redispatch(windowEvent: string, type: 'created' | 'updated' | 'deleted') {
  return (payload: unknown) => {
    window.dispatchEvent(new CustomEvent(windowEvent, { detail: { type, data: payload } }));
  };
}

export const threadProc: ProcessorTable = {
  THREAD_CREATE: redispatch('threadEvent', 'created'),
  THREAD_UPDATE: redispatch('threadEvent', 'updated'),
  THREAD_DELETE: redispatch('threadEvent', 'deleted'),
  THREAD_REPLY_CREATE: redispatch('threadReplyEvent', 'created'),
  THREAD_REPLY_UPDATE: redispatch('threadReplyEvent', 'updated'),
  THREAD_REPLY_DELETE: redispatch('threadReplyEvent', 'deleted'),
};
