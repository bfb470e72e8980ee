import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { useServerStore, type ServerStore } from '.';
import { serverStoreState as state } from './state';
import { channel, ctx, resetAll, server, tearDown, withCurrentServer } from './testKit';
import { countProc } from './unread';

beforeEach(() => {
  resetAll();
  withCurrentServer([channel('a')]);
});
afterEach(tearDown);

function renderCounted(select: (store: ServerStore) => unknown) {
  const renders = { count: 0 };
  function View() {
    const value = useServerStore(select);
    renders.count += 1;
    return <p>{JSON.stringify(value ?? null)}</p>;
  }
  render(<View />);
  return renders;
}

it('a view selecting currentServer does not re-render when an unread count changes', async () => {
  const renders = renderCounted((store) => store.currentServer);
  const unread = renderCounted((store) => store.unreadCounts.a ?? 0);
  expect([renders.count, unread.count]).toEqual([1, 1]);

  await act(async () => {
    countProc.UNREAD_COUNT_UPDATE?.(
      { channelId: 'a', serverId: 's1', action: 'increment', contentType: 'channel' },
      ctx(),
    );
  });
  expect(state.unreadCounts.a).toBe(1);
  expect([renders.count, unread.count]).toEqual([1, 2]);

  await act(async () => {
    state.currentServer = server('s2');
  });
  expect(renders.count).toBe(2);
});

it('the whole store, read field by field, follows only those fields', async () => {
  const renders = { count: 0 };
  function View() {
    const { isLoading, getServerById } = useServerStore();
    renders.count += 1;
    return <button onClick={() => getServerById('s1')}>{isLoading ? 'loading' : 'ready'}</button>;
  }
  const view = render(<View />);
  await act(async () => {
    state.unreadCounts = { a: 4 };
    state.error = 'x';
  });
  expect(renders.count).toBe(1);
  await act(async () => {
    state.isLoading = true;
  });
  expect([renders.count, view.container.textContent]).toEqual([2, 'loading']);
});
