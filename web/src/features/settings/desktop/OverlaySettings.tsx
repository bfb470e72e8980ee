// The Overlay tab: the voice overlay on or off, and its corner.
import { useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import '../../../components/Toggle.css';
import type { OverlayPosition } from '../../../lib/records/overlay';
import { OVERLAY_POSITIONS, overlayEnabled, overlayPosition, setOverlayEnabled, setOverlayPosition } from './overlayPrefs';
import { PrefRow } from './PrefRow';
import './desktop.css';

export function OverlaySettings() {
  const { t } = useLingui();
  const [enabled, setEnabled] = useState(overlayEnabled);
  const [position, setPosition] = useState(overlayPosition);
  const names: Record<OverlayPosition, string> = {
    'top-left': t`Top Left`,
    'top-right': t`Top Right`,
    'bottom-left': t`Bottom Left`,
    'bottom-right': t`Bottom Right`,
  };
  const toggle = (next: boolean) => {
    setEnabled(next);
    void setOverlayEnabled(next);
  };
  const choose = (corner: OverlayPosition) => {
    setPosition(corner);
    void setOverlayPosition(corner);
  };
  return (
    <div className="vn-prefs">
      <section className="vn-pref-card">
        <PrefRow
          title={t`Show Voice Overlay`}
          description={t`Display a compact overlay showing call participants when in a voice call`}
          checked={enabled}
          onChange={toggle}
        />
        {enabled && (
          <div className="vn-pref-row vn-pref-corner" role="group" aria-labelledby="vn-overlay-position">
            <div className="vn-pref-text">
              <h3 id="vn-overlay-position">{t`Overlay Position`}</h3>
              <p>{t`Choose which corner the overlay appears in`}</p>
            </div>
            <div className="vn-corner-grid">
              {OVERLAY_POSITIONS.map((corner) => (
                <button
                  key={corner}
                  type="button"
                  className="vn-corner"
                  aria-pressed={corner === position}
                  onClick={() => choose(corner)}
                >
                  {names[corner]}
                </button>
              ))}
            </div>
          </div>
        )}
      </section>
    </div>
  );
}
