import { I18nProvider } from '@lingui/react';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { activateEnglish, i18n } from '../../../i18n/catalogs';
import type { Channel } from '../../../lib/records/types';
import { channel } from '../../../features/servers/testKit';
import { ChannelButton, type RowMarks } from './rows';

const text = channel('c1', { name: 'general' });
const none = () => undefined;

function row(marks: Partial<RowMarks>, changes: Partial<Channel> = {}) {
  return render(
    <I18nProvider i18n={i18n}>
      <ul>
        <ChannelButton
          channel={{ ...text, ...changes }}
          isSelected={false}
          marks={{ unread: 0, muted: false, locked: false, joining: false, ...marks }}
          serverId="s1"
          occupants={[]}
          dropSide={null}
          draggable={false}
          onClick={none}
          onContextMenu={none}
          onDragStart={none}
          onDragEnd={none}
          onDragOver={none}
          onDrop={none}
        />
      </ul>
    </I18nProvider>,
  );
}

beforeAll(() => activateEnglish());
afterEach(cleanup);

describe('channel row marks', () => {
  it.each([
    ['150 unread reads 99+', { unread: 150 }, '99+'],
    ['99 unread reads 99', { unread: 99 }, '99'],
    ['a locked channel shows no count', { unread: 5, locked: true }, null],
    ['nothing unread shows no count', { unread: 0 }, null],
  ])('%s', (_, marks, shown) => {
    row(marks);
    expect(screen.queryByTestId('channel-unread')?.textContent ?? null).toBe(shown);
  });

  it('shows the muted bell, NSFW and the joining state', () => {
    row({ muted: true, joining: true }, { isNsfw: true, type: 'voice' });
    expect(screen.getByRole('img', { name: 'Muted' })).toBeTruthy();
    expect(screen.getByText('NSFW')).toBeTruthy();
    expect(screen.getByText('Joining...')).toBeTruthy();
  });

  it('an unread channel reads in the primary tone', () => {
    row({ unread: 1 });
    expect(screen.getByTestId('channel-row-general').className).toContain('is-unread');
  });
});
