// The split-tunnel dialog: the routing switch, the mode, the apps selected for it and the
// installed apps to add. The search text belongs to the host page, so it survives reopening.
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Modal } from '../../components/Modal';
import { SkeletonRows, Spinner } from '../../components/Spinner';
import { cachedIcon, iconKey, letterTile, resolveIcon } from './appIcons';
import { TUNNEL_INTERFACE } from './recovery';
import { splitTunnelActions, useSplitTunnelStore, type DesktopApp, type SplitMode } from './splitTunnel';
import '../../components/Toggle.css';
import './SplitTunnelDialog.css';

export const MAX_CANDIDATES = 100;

export interface SplitTunnelDialogProps {
  search: string;
  onSearchChange: (text: string) => void;
  onClose: () => void;
}

const byName = (a: DesktopApp, b: DesktopApp) => a.name.toLowerCase().localeCompare(b.name.toLowerCase());

/** The listed apps of the selection, and the unselected ones that match the search. */
export function dialogLists(apps: readonly DesktopApp[], selected: readonly string[], search: string) {
  const chosen = new Set(selected);
  const needle = search.trim().toLowerCase();
  return {
    selected: apps.filter((app) => chosen.has(app.id)).sort(byName),
    candidates: apps
      .filter((app) => !chosen.has(app.id) && app.name.toLowerCase().includes(needle))
      .sort(byName),
  };
}

function AppIcon({ app }: { app: DesktopApp }) {
  const key = iconKey(app);
  const [image, setImage] = useState<string | null>(() => (key === null ? null : (cachedIcon(key) ?? null)));
  useEffect(() => {
    if (key === null || cachedIcon(key) !== undefined) return;
    let live = true;
    void resolveIcon(app).then((address) => live && setImage(address));
    return () => {
      live = false;
    };
  }, [app, key]);
  if (image) return <img className="vn-split-icon" src={image} alt="" />;
  const tile = letterTile(app.name);
  return (
    <span className="vn-split-icon vn-split-tile" style={{ background: tile.background, color: tile.color }} aria-hidden="true">
      {tile.letter}
    </span>
  );
}

function RoutingSwitch() {
  const { t } = useLingui();
  const { routingActive, busy } = useSplitTunnelStore((s) => ({ routingActive: s.routingActive, busy: s.busy }));
  const press = () => {
    if (busy) return;
    void (routingActive ? splitTunnelActions.disableRouting() : splitTunnelActions.enableRouting(TUNNEL_INTERFACE));
  };
  return (
    <button
      type="button"
      role="switch"
      className="vn-switch vn-split-switch"
      aria-checked={routingActive}
      aria-label={t`Split tunneling`}
      title={routingActive ? t`Turn split tunneling off` : t`Turn split tunneling on`}
      disabled={busy}
      onClick={press}
    >
      <span className="vn-switch-thumb">{busy && <Spinner size="sm" />}</span>
    </button>
  );
}

function ModeSentence({ mode, count }: { mode: SplitMode; count: number }) {
  const { t } = useLingui();
  if (mode === 'exclude') {
    const apps = count === 0 ? t`No apps` : count === 1 ? t`1 app` : t`${count} apps`;
    return <p className="vn-split-sentence">{t`${apps} will bypass the VPN. Everything else uses it.`}</p>;
  }
  const apps = count === 0 ? t`No apps` : count === 1 ? t`Only 1 app` : t`Only ${count} apps`;
  return <p className="vn-split-sentence">{t`${apps} will go through the VPN. Everything else uses direct internet.`}</p>;
}

function Notice({ routingActive, lastError }: { routingActive: boolean; lastError: string | null }) {
  if (lastError) return <p className="vn-split-notice vn-split-error" role="alert">{lastError}</p>;
  if (routingActive) return null;
  return (
    <p className="vn-split-notice">
      <Trans>
        Split tunneling is <strong>off</strong>. Adding or removing apps below saves your list, but routing only takes
        effect once you turn the switch on.
      </Trans>
    </p>
  );
}

function SearchField({ search, onSearchChange, mode, loading }: {
  search: string;
  onSearchChange: (text: string) => void;
  mode: SplitMode;
  loading: boolean;
}) {
  const { t } = useLingui();
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!loading) field.current?.focus();
  }, [loading]);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Escape' || search === '') return;
    event.stopPropagation();
    onSearchChange('');
  };
  const placeholder = loading
    ? t`Scanning installed apps…`
    : mode === 'exclude'
      ? t`Find an app to exclude from VPN…`
      : t`Find an app to send through VPN…`;
  return (
    <div className="vn-split-search">
      <input
        ref={field}
        type="search"
        className="vn-split-search-input"
        value={search}
        placeholder={placeholder}
        aria-label={placeholder}
        disabled={loading}
        onChange={(event) => onSearchChange(event.target.value)}
        onKeyDown={onKeyDown}
      />
      {search !== '' && (
        <button type="button" className="vn-split-clear" aria-label={t`Clear search`} title={t`Clear (Esc)`} onClick={() => onSearchChange('')}>
          ×
        </button>
      )}
    </div>
  );
}

function Candidates({ candidates, search, loading }: { candidates: DesktopApp[]; search: string; loading: boolean }) {
  const { t } = useLingui();
  if (loading) return <SkeletonRows rows={5} avatar />;
  if (candidates.length === 0) {
    return <p className="vn-split-empty">{search.trim() !== '' ? t`No matches.` : t`No installed apps found.`}</p>;
  }
  const more = candidates.length - MAX_CANDIDATES;
  return (
    <>
      <ul className="vn-split-list">
        {candidates.slice(0, MAX_CANDIDATES).map((app) => (
          <li key={app.id}>
            <button type="button" className="vn-split-row vn-split-add" onClick={() => splitTunnelActions.toggle(app.id)}>
              <AppIcon app={app} />
              <span className="vn-split-name">{app.name}</span>
              <span className="vn-split-plus" aria-hidden="true">+</span>
            </button>
          </li>
        ))}
      </ul>
      {more > 0 && <p className="vn-split-more">{t`${more} more — refine the search`}</p>}
    </>
  );
}

export function SplitTunnelDialog({ search, onSearchChange, onClose }: SplitTunnelDialogProps) {
  const { t } = useLingui();
  const store = useSplitTunnelStore((s) => ({
    apps: s.apps,
    appsLoading: s.appsLoading,
    mode: s.mode,
    selectedByMode: s.selectedByMode,
    routingActive: s.routingActive,
    lastError: s.lastError,
  }));
  const { mode, appsLoading } = store;
  const lists = dialogLists(store.apps, store.selectedByMode[mode] ?? [], search);

  useEffect(() => {
    void splitTunnelActions.loadApps();
    void splitTunnelActions.refreshStatus();
  }, []);

  const firstMode = useRef(mode);
  useEffect(() => {
    if (firstMode.current === mode) return;
    firstMode.current = mode;
    onSearchChange('');
  }, [mode, onSearchChange]);

  const matches = lists.candidates.length;
  return (
    <Modal title={t`Split tunneling`} onClose={onClose} className="vn-split-dialog">
      <div className="vn-split-head">
        <RoutingSwitch />
      </div>
      <div className="vn-split-tabs" role="tablist" aria-label={t`Split tunneling mode`}>
        {(['exclude', 'include'] as const).map((each) => (
          <button
            key={each}
            type="button"
            role="tab"
            className="vn-split-tab"
            aria-selected={mode === each}
            onClick={() => splitTunnelActions.setMode(each)}
          >
            {each === 'exclude' ? t`Exclude` : t`Include`}
          </button>
        ))}
      </div>
      <ModeSentence mode={mode} count={lists.selected.length} />
      <Notice routingActive={store.routingActive} lastError={store.lastError} />

      <section className="vn-split-section">
        <h3 className="vn-split-heading">
          {mode === 'exclude' ? t`Bypassing the VPN` : t`Going through the VPN`}
          <span className="vn-split-count">{lists.selected.length}</span>
        </h3>
        {lists.selected.length === 0 ? (
          <p className="vn-split-empty">
            {mode === 'exclude'
              ? t`No apps selected — every app uses the VPN.`
              : t`No apps selected — every app uses the direct internet.`}
          </p>
        ) : (
          <ul className="vn-split-list">
            {lists.selected.map((app) => (
              <li key={app.id} className="vn-split-row">
                <AppIcon app={app} />
                <span className="vn-split-name">{app.name}</span>
                <button
                  type="button"
                  className="vn-split-remove"
                  aria-label={t`Remove ${app.name}`}
                  onClick={() => splitTunnelActions.toggle(app.id)}
                >
                  ×
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="vn-split-section">
        <h3 className="vn-split-heading">
          {t`Add app`}
          {search !== '' && matches > 0 && (
            <span className="vn-split-count">{matches === 1 ? t`${matches} match` : t`${matches} matches`}</span>
          )}
        </h3>
        <SearchField search={search} onSearchChange={onSearchChange} mode={mode} loading={appsLoading} />
        <Candidates candidates={lists.candidates} search={search} loading={appsLoading} />
      </section>
    </Modal>
  );
}
