import { setupI18n } from '@lingui/core';
import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import type { DesktopBridge } from '../../lib/bridge';
import { removeBridge } from '../../lib/testing/bridgeHarness';
import { messages as englishCatalog } from '../../locales/en/messages.po';
import { EXPANDED_KEY } from './expanded';
import type { ResourceStats } from './useResourceSamples';

beforeAll(activateEnglish);
beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  removeBridge();
  vi.useRealTimers();
});

interface Request {
  answer(stats: ResourceStats): Promise<void>;
  fail(error: string): Promise<void>;
}

/** A shell whose monitor answers each request when the test says so. */
function monitorShell() {
  const requests: Request[] = [];
  const shell: DesktopBridge = {
    invoke(cmd, args) {
      if (cmd !== 'get_resource_stats' || args !== undefined) return Promise.reject(`unexpected ${cmd}`);
      return new Promise((resolve, reject) => {
        const settle = (done: () => void) => act(async () => done());
        requests.push({ answer: (stats) => settle(() => resolve(stats)), fail: (error) => settle(() => reject(error)) });
      });
    },
    registerCallback: () => 0,
    unregisterCallback: () => undefined,
  };
  return { shell, requests };
}

async function mountDock(options: { inShell: boolean; stored?: string }) {
  if (options.stored !== undefined) localStorage.setItem(EXPANDED_KEY, options.stored);
  const { shell, requests } = monitorShell();
  if (options.inShell) window.__DESKTOP_BRIDGE__ = shell;
  vi.resetModules();
  const { ResourceDock } = await import('./ResourceDock');
  // A bridge that turns up after the client loaded is not the shell's.
  window.__DESKTOP_BRIDGE__ = shell;
  const view = render(
    <I18nProvider i18n={i18n}>
      <ResourceDock />
    </I18nProvider>,
  );
  return { requests, container: view.container };
}

const SAMPLE: ResourceStats = { cpu_percent: 12.34, app_memory_mb: 1536, net_rx_kbps: 12.6, net_tx_kbps: 0.4 };
const LATER: ResourceStats = { cpu_percent: 150, app_memory_mb: 1023, net_rx_kbps: 2048, net_tx_kbps: 1023.4 };

const tab = () => screen.getByRole('button', { name: 'Resource use' });
const tooltip = () => screen.getByRole('tooltip', { hidden: true }).textContent;
const figures = () =>
  ['cpu', 'ram', 'rx', 'tx'].map((name) => screen.queryByTestId(`resource-dock-${name}`)?.textContent ?? null);
const barWidth = () => document.querySelector<HTMLElement>('.resource-dock-bar-fill')?.style.width;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe('the resource dock', () => {
  it.each([
    ['1', true],
    ['true', false],
    ['0', false],
    [undefined, false],
  ])('with %s stored opens %s, and writes the flag back', async (stored, opens) => {
    const { requests } = await mountDock({ inShell: true, stored });
    expect(tab().getAttribute('aria-expanded')).toBe(String(opens));
    expect(tooltip()).toBe(opens ? 'Hide resource use' : 'Show resource use');
    expect(requests).toHaveLength(opens ? 1 : 0);
    expect(localStorage.getItem(EXPANDED_KEY)).toBe(opens ? '1' : '0');
  });

  it('samples at once and every 1,500 ms without waiting for answers, showing dashes until the first', async () => {
    const { requests } = await mountDock({ inShell: true, stored: '1' });
    expect(screen.getByRole('heading', { name: 'App resource use' })).toBeTruthy();
    expect(figures()).toEqual(['—', '—', '↓ —', '↑ —']);
    expect(barWidth()).toBe('0%');

    await advance(1499);
    expect(requests).toHaveLength(1);
    await advance(1);
    await advance(1500);
    expect(requests).toHaveLength(3);

    await requests[1]!.answer(SAMPLE);
    expect(figures()).toEqual(['12.3%', '1.5 GB', '↓ 13 KB/s', '↑ 0 KB/s']);
    expect(barWidth()).toBe('12.34%');
    await requests[2]!.answer(LATER);
    expect(figures()).toEqual(['150.0%', '1023 MB', '↓ 2.0 MB/s', '↑ 1023 KB/s']);
    expect(barWidth()).toBe('100%');
  });

  it('collapsed, it stops sampling; expanded again, it shows the last sample until the new one', async () => {
    const { requests } = await mountDock({ inShell: true, stored: '1' });
    await requests[0]!.answer(SAMPLE);

    fireEvent.click(tab());
    expect(tab().getAttribute('aria-expanded')).toBe('false');
    expect(screen.queryByRole('heading', { name: 'App resource use' })).toBeNull();
    expect(localStorage.getItem(EXPANDED_KEY)).toBe('0');
    await advance(6000);
    expect(requests).toHaveLength(1);

    fireEvent.click(tab());
    expect(localStorage.getItem(EXPANDED_KEY)).toBe('1');
    expect(requests).toHaveLength(2);
    expect(figures()[0]).toBe('12.3%');
    await requests[1]!.answer(LATER);
    expect(figures()[0]).toBe('150.0%');
  });

  it('drops an answer that arrives after collapsing, also once expanded again', async () => {
    const { requests } = await mountDock({ inShell: true, stored: '1' });
    fireEvent.click(tab());
    await requests[0]!.answer(SAMPLE);
    fireEvent.click(tab());
    expect(figures()).toEqual(['—', '—', '↓ —', '↑ —']);

    // The request of the first run answers only now, after the second run's.
    fireEvent.click(tab());
    fireEvent.click(tab());
    expect(requests).toHaveLength(3);
    await requests[2]!.answer(LATER);
    await requests[1]!.answer(SAMPLE);
    expect(figures()[0]).toBe('150.0%');
  });

  it('a refused sample is logged and keeps the last one, and sampling goes on', async () => {
    const { requests } = await mountDock({ inShell: true, stored: '1' });
    await requests[0]!.answer(SAMPLE);
    await advance(1500);
    await requests[1]!.fail('poisoned lock: another task failed inside');

    expect(console.warn).toHaveBeenCalledWith(
      expect.stringContaining('[ResourceDock]'),
      'get_resource_stats failed:',
      'poisoned lock: another task failed inside',
    );
    expect(figures()[0]).toBe('12.3%');
    await advance(1500);
    expect(requests).toHaveLength(3);
  });

  it('storage that cannot be read or written leaves it collapsed and working', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const { requests } = await mountDock({ inShell: true });
    expect(tab().getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(tab());
    expect(tab().getAttribute('aria-expanded')).toBe('true');
    await requests[0]!.answer(SAMPLE);
    expect(figures()[1]).toBe('1.5 GB');
  });

  it.each([
    ['Oggdjc', 'Show resource use'],
    ['c99HTj', 'Hide resource use'],
    ['aK5C14', 'Resource use'],
    ['jTb7mL', 'App resource use'],
    ['FSbpS7', 'CPU'],
    ['RGhYAo', 'RAM'],
    ['OR475H', 'Network'],
  ])('its text %s of the catalog reads "%s"', (id, english) => {
    const catalog = setupI18n({ locale: 'en', messages: { en: englishCatalog } });
    expect(catalog._(id)).toBe(english);
  });

  it('outside the shell shows nothing and samples nothing, whatever is stored', async () => {
    const { requests, container } = await mountDock({ inShell: false, stored: '1' });
    await advance(3000);
    expect(container.innerHTML).toBe('');
    expect(requests).toHaveLength(0);
    expect(localStorage.getItem(EXPANDED_KEY)).toBe('1');
  });
});
