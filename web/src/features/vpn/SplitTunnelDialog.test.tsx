import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { FakeReply } from '../../lib/testing/fakeBridge';
import { loadVpn, storeRecord } from './vpnTestKit';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

const app = (id: string, name: string, extra: object = {}) => ({ id, name, exec: `/usr/bin/${id}`, icon: '', comment: null, ...extra });

async function openDialog(replies: Record<string, FakeReply> = {}) {
  const harness = await loadVpn({ replies });
  const [{ SplitTunnelDialog }, { I18nProvider }, { activateEnglish, i18n }] = await Promise.all([
    import('./SplitTunnelDialog'),
    import('@lingui/react'),
    import('../../i18n/catalogs'),
  ]);
  activateEnglish();
  function Host() {
    const [search, setSearch] = useState('');
    const [open, setOpen] = useState(true);
    return (
      <I18nProvider i18n={i18n}>
        <button type="button" onClick={() => setOpen(true)}>
          reopen
        </button>
        {open && <SplitTunnelDialog search={search} onSearchChange={setSearch} onClose={() => setOpen(false)} />}
      </I18nProvider>
    );
  }
  render(<Host />);
  return harness;
}

describe('split-tunnel dialog', () => {
  it('loads the apps and the status on opening, with the search field focused', async () => {
    const { commands } = await openDialog({ vpn_split_list_apps: { value: [app('a', 'Alpha')] } });
    expect(await screen.findByText('Alpha')).toBeTruthy();
    expect(commands()).toEqual(expect.arrayContaining(['vpn_split_list_apps', 'vpn_split_status']));
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Find an app to exclude from VPN…'));
    expect(screen.getByText(/^No apps will bypass the VPN/)).toBeTruthy();
    expect(screen.getByText(/routing only takes effect once you turn the switch on/)).toBeTruthy();
  });

  it('adds and removes apps, sorted by name, and counts them in the sentence', async () => {
    await openDialog({ vpn_split_list_apps: { value: [app('b', 'beta'), app('a', 'Alpha'), app('c', 'Gamma')] } });
    fireEvent.click(await screen.findByRole('button', { name: /Gamma/ }));
    fireEvent.click(screen.getByRole('button', { name: /beta/ }));
    // The store tells its views after the change, not during it.
    expect(await screen.findByText('2 apps will bypass the VPN. Everything else uses it.')).toBeTruthy();
    const selected = screen.getByRole('heading', { name: /Bypassing the VPN/ }).parentElement as HTMLElement;
    expect(within(selected).getAllByRole('listitem').map((li) => li.querySelector('.vn-split-name')?.textContent)).toEqual(['beta', 'Gamma']);
    fireEvent.click(screen.getByRole('button', { name: 'Remove beta' }));
    expect(await screen.findByText('1 app will bypass the VPN. Everything else uses it.')).toBeTruthy();
  });

  it('filters the candidates, clears the search with Escape, and clears it on a mode change', async () => {
    await openDialog({ vpn_split_list_apps: { value: [app('a', 'Alpha'), app('b', 'Alpine'), app('c', 'Beta')] } });
    const field = (await screen.findByPlaceholderText('Find an app to exclude from VPN…')) as HTMLInputElement;
    fireEvent.change(field, { target: { value: ' AL ' } });
    expect(screen.getByText('2 matches')).toBeTruthy();
    expect(screen.queryByText('Beta')).toBeNull();
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(field.value).toBe('');
    expect(screen.getByRole('dialog')).toBeTruthy();

    fireEvent.change(field, { target: { value: 'zzz' } });
    expect(screen.getByText('No matches.')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Include' }));
    const included = (await screen.findByPlaceholderText('Find an app to send through VPN…')) as HTMLInputElement;
    await expect.poll(() => included.value).toBe('');
    expect(screen.getByText('No apps will go through the VPN. Everything else uses direct internet.')).toBeTruthy();
  });

  it('shows 100 candidates and counts the rest', async () => {
    const apps = Array.from({ length: 130 }, (_, i) => app(`id${i}`, `App ${String(i).padStart(3, '0')}`));
    await openDialog({ vpn_split_list_apps: { value: apps } });
    expect(await screen.findByText('30 more — refine the search')).toBeTruthy();
    const add = screen.getByRole('heading', { name: /Add app/ }).parentElement as HTMLElement;
    expect(within(add).getAllByRole('listitem')).toHaveLength(100);
  });

  it('says so when no apps are installed, while the footer count keeps the stored ids', async () => {
    storeRecord('vornel-split-tunnel', { mode: 'exclude', selectedByMode: { exclude: ['x'], include: [] } }, 3);
    await openDialog();
    expect(await screen.findByText('No installed apps found.')).toBeTruthy();
    expect(screen.getByText('No apps selected — every app uses the VPN.')).toBeTruthy();
  });

  it('turns routing on through the switch and shows the refusal', async () => {
    const { fake } = await openDialog();
    const toggle = screen.getByRole('switch', { name: 'Split tunneling' });
    expect(toggle.getAttribute('title')).toBe('Turn split tunneling on');
    fireEvent.click(toggle);
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Split-tunnel routing is not yet supported on this platform',
    );
    expect(fake?.calls.find((c) => c.cmd === 'vpn_split_enable')?.args).toEqual({ wgInterface: 'vornel-vpn' });
  });

  it('keeps the search text across closing and reopening', async () => {
    await openDialog({ vpn_split_list_apps: { value: [app('a', 'Alpha')] } });
    const field = await screen.findByPlaceholderText('Find an app to exclude from VPN…');
    fireEvent.change(field, { target: { value: 'alp' } });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'reopen' }));
    expect((screen.getByPlaceholderText('Find an app to exclude from VPN…') as HTMLInputElement).value).toBe('alp');
  });

  it('shares one icon request per key and falls back to a letter tile', async () => {
    const apps = [app('a', 'Alpha', { icon: 'shared', exec: 'x' }), app('b', 'Again', { icon: 'shared', exec: 'x' }), app('c', '  ', { exec: '' })];
    const { fake } = await openDialog({
      vpn_split_list_apps: { value: apps },
      vpn_split_resolve_icon: { value: 'data:image/png;base64,AAAA' },
    });
    await expect.poll(() => document.querySelectorAll('img.vn-split-icon').length).toBe(2);
    expect(fake?.calls.filter((c) => c.cmd === 'vpn_split_resolve_icon')).toEqual([
      { cmd: 'vpn_split_resolve_icon', args: { name: 'shared', fallbackExec: 'x' } },
    ]);
    expect(document.querySelector('.vn-split-tile')?.textContent).toBe('?');
  });
});
