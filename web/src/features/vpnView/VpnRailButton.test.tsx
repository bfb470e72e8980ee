import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { installFakeBridge } from '../../lib/testing/fakeBridge';
import { removeBridge } from '../../lib/testing/bridgeHarness';

beforeAll(activateEnglish);
afterEach(() => {
  cleanup();
  removeBridge();
});

/** The button and the VPN state of a fresh module load, inside the shell or not. */
async function load(inShell: boolean) {
  if (inShell) installFakeBridge();
  vi.resetModules();
  const [{ VpnRailButton }, { vpnState }] = await Promise.all([import('./VpnRailButton'), import('../vpn')]);
  let path = '';
  function Where() {
    path = useLocation().pathname;
    return null;
  }
  const renderAt = (at: string) =>
    render(
      <I18nProvider i18n={i18n}>
        <MemoryRouter initialEntries={[at]}>
          <VpnRailButton />
          <Routes>
            <Route path="*" element={<Where />} />
          </Routes>
        </MemoryRouter>
      </I18nProvider>,
    );
  return { vpnState, renderAt, path: () => path };
}

const button = () => screen.getByRole('button', { name: 'VPN' });

describe('the VPN rail button', () => {
  it('is absent outside the shell', async () => {
    const { renderAt } = await load(false);
    renderAt('/dashboard');
    expect(screen.queryByRole('button', { name: 'VPN' })).toBeNull();
  });

  it('shows the state, marks the page and opens it', async () => {
    const { vpnState, renderAt, path } = await load(true);
    renderAt('/dashboard');
    expect(button().title).toBe('Vornel VPN');
    expect(document.querySelector('.vpn-rail-indicator')).toBeNull();

    await act(async () => void (vpnState.state = 'connecting'));
    expect(button().querySelector('.vpn-rail-spin')).toBeTruthy();

    await act(async () => void (vpnState.state = 'connected'));
    expect(button().title).toBe('Vornel VPN — connected');
    expect(document.querySelector('.vpn-rail.is-connected .vpn-rail-indicator')).toBeTruthy();
    fireEvent.pointerEnter(button().parentElement!);
    expect(screen.getByText('Vornel VPN · Connected')).toBeTruthy();

    fireEvent.click(button());
    expect(path()).toBe('/vpn');
    expect(button().getAttribute('aria-current')).toBe('page');
  });
});
