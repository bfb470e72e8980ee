import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nProvider } from '@lingui/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { EMPTY_SOCIAL_VIEW, framePorts, railSessionReady, railState, resetRail } from '../../features/frame';
import { resetServerDomain, serverStoreState } from '../../features/servers';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { appPort } from '../../lib/appPort';
import type { Server } from '../../lib/records/types';
import { silentAppPort } from '../../lib/testing/silentApp';
import { ServerList } from './ServerList';

const server = (id: string, name: string) => ({ id, name, icon: null, ownerId: 'someone' }) as Server;

function rail(onAddServer = () => undefined) {
  return render(
    <I18nProvider i18n={i18n}>
      <MemoryRouter initialEntries={['/dashboard']}>
        <ServerList onAddServer={onAddServer} />
      </MemoryRouter>
    </I18nProvider>,
  );
}

const names = () => [...document.querySelectorAll('[data-server-id] > button')].map((button) => button.getAttribute('aria-label'));

beforeAll(() => {
  activateEnglish();
  appPort.set(silentAppPort());
  framePorts.set({
    social: {
      view: () => EMPTY_SOCIAL_VIEW,
      subscribe: () => () => undefined,
      loadFriends: () => undefined,
      loadConversations: () => undefined,
      deleteConversation: async () => ({ success: true }),
    },
    setActiveServer: () => undefined,
    openServerDialog: () => undefined,
    openServerProfile: () => undefined,
    leaveServerCall: () => undefined,
  });
});

beforeEach(() => {
  localStorage.clear();
  resetRail();
  resetServerDomain();
});
afterEach(cleanup);

describe('the rail', () => {
  it('shows four of five servers, the drawer holds the fifth, and "Add a Server" calls its slot', () => {
    serverStoreState.servers = ['One', 'Two', 'Three', 'Four', 'Five'].map((name, i) => server(`s${i + 1}`, name));
    railSessionReady('u1', serverStoreState.servers.map((entry) => entry.id));
    const add = vi.fn();
    rail(add);
    expect(names()).toEqual(['One', 'Two', 'Three', 'Four']);
    expect(screen.getByTestId('rail-drawer').getAttribute('title')).toBe('1 more servers');
    fireEvent.click(screen.getByTestId('rail-drawer'));
    expect(screen.getByRole('dialog', { name: 'More Servers (1)' }).textContent).toContain('Five');
    fireEvent.click(screen.getByRole('button', { name: 'Add a Server' }));
    expect(add).toHaveBeenCalledOnce();
  });

  it('shows a button per DM peer with unread messages, "99+" above 99, and none for an id that is not plain', () => {
    serverStoreState.dmUnreadCounts = { u2: 120, u3: 0, '../x': 4 };
    rail();
    const buttons = screen.getAllByRole('button', { name: /unread messages$/ });
    expect(buttons).toHaveLength(1);
    expect(buttons[0]!.parentElement!.textContent).toContain('99+');
  });

  it('a drop on a gap without a plain id of a known server changes nothing; a rail server moves there', async () => {
    serverStoreState.servers = ['One', 'Two'].map((name, i) => server(`s${i + 1}`, name));
    railSessionReady('u1', ['s1', 's2']);
    rail();
    const gap = document.querySelector('[data-gap="0"]')!;
    const hostile: Record<string, string>[] = [
      { 'application/x-vornel-server': '{"serverId":"s2/../s1"}' },
      { 'application/json': '{"fromDrawer":true,"serverId":"nope"}' },
    ];
    for (const data of hostile) {
      fireEvent.drop(gap, { dataTransfer: { getData: (type: string) => data[type] ?? '', types: Object.keys(data) } });
    }
    expect(railState.pins).toEqual([]);
    fireEvent.drop(gap, { dataTransfer: { getData: (type: string) => (type === 'application/x-vornel-server' ? '{"serverId":"s2"}' : ''), types: [] } });
    expect(railState.pins).toEqual(['s2', 's1']);
    await vi.waitFor(() => expect(names()).toEqual(['Two', 'One']));
  });
});
