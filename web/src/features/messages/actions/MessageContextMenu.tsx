// The right-click menu of a message, at the pointer and kept inside the window.
import { useLingui } from '@lingui/react/macro';
import { useRef } from 'react';
import { createPortal } from 'react-dom';
import { Menu, MenuItem, MenuSeparator, placeMenu, useMenuDismissal } from '../../../components/Menu';
import { contextMenuEntries, type MessageActionEnv, type MessageActionId } from './actionList';
import './actions.css';

export function MessageContextMenu({
  at,
  env,
  onAction,
  onClose,
}: {
  at: { x: number; y: number };
  env: MessageActionEnv;
  onAction: (id: MessageActionId) => void;
  onClose: () => void;
}) {
  const { t } = useLingui();
  const menu = useRef<HTMLDivElement>(null);
  useMenuDismissal(menu, true, onClose);
  const place = placeMenu(at.x, at.y, window.innerWidth, window.innerHeight);
  const entries = contextMenuEntries(env);
  return createPortal(
    <Menu ref={menu} label={t`Message actions`} className="message-context-menu" style={{ left: place.x, top: place.y }}>
      {entries.map((entry, index) =>
        entry === 'separator' ? (
          <MenuSeparator key={`separator-${index}`} />
        ) : (
          <MenuItem
            key={entry.id}
            danger={entry.danger}
            onSelect={() => {
              onClose();
              onAction(entry.id);
            }}
          >
            {entry.label}
          </MenuItem>
        ),
      )}
    </Menu>,
    document.body,
  );
}
