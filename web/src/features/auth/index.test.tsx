import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadAuth } from './testKit';

let env: Awaited<ReturnType<typeof loadAuth>>;

beforeEach(async () => {
  env = await loadAuth();
});
afterEach(() => vi.unstubAllGlobals());

describe('useAuthStore', () => {
  it('re-renders for the fields a selector reads, and hands out the operations', async () => {
    const { authState, useAuthStore } = env.auth;
    const renders: string[] = [];
    function Name() {
      const name = useAuthStore((store) => store.user?.username ?? 'nobody');
      renders.push(name);
      return <p>{name}</p>;
    }
    function Whole() {
      const { isLoading, resetError } = useAuthStore();
      return <button onClick={resetError}>{isLoading ? 'loading' : 'ready'}</button>;
    }
    const view = render(
      <>
        <Name />
        <Whole />
      </>,
    );
    expect(view.container.textContent).toBe('nobodyloading');

    await act(async () => {
      authState.error = 'x';
    });
    expect(renders).toEqual(['nobody']);

    await act(async () => {
      authState.user = { id: 'u1', $id: 'u1', username: 'ana' } as never;
      authState.isLoading = false;
    });
    expect(view.container.textContent).toBe('anaready');
    await act(async () => view.getByRole('button').click());
    expect(authState.error).toBeNull();
  });
});
