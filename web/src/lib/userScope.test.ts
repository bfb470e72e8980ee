import { describe, expect, it, vi } from 'vitest';
import { registerUserScopedReset, resetUserScopedState } from './userScope';

describe('resetUserScopedState', () => {
  it('runs every registered reset, past one that fails, and forgets a withdrawn one', () => {
    const sendQueue = vi.fn();
    const broken = vi.fn(() => {
      throw new Error('boom');
    });
    const drafts = vi.fn();
    registerUserScopedReset('sendQueue', sendQueue);
    const withdrawBroken = registerUserScopedReset('broken', broken);
    const withdrawDrafts = registerUserScopedReset('drafts', drafts);

    resetUserScopedState();
    expect([sendQueue, broken, drafts].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);

    withdrawBroken();
    withdrawDrafts();
    resetUserScopedState();
    expect([sendQueue, broken, drafts].map((f) => f.mock.calls.length)).toEqual([2, 1, 1]);
  });
});
