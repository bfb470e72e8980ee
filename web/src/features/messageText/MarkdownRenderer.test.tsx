import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { appPort, type AppPort } from '../../lib/appPort';
import { MarkdownRenderer } from './MarkdownRenderer';
import { messageTextPorts } from './ports';
import type { MarkdownRendererProps } from './types';

const USER_ID = 'user0000000000000001';
const ROLE_ID = 'role0000000000000001';
const CHANNEL_ID = 'chan0000000000000001';

const navigateTo = vi.fn();

beforeEach(() => {
  activateEnglish();
  navigateTo.mockReset();
  appPort.set({ navigateTo } as unknown as AppPort);
  messageTextPorts.set({
    emoji: {
      byId: (id) => (id === '42' ? { id, name: 'party_parrot', url: 'https://cdn.example/parrot.png' } : null),
      byName: (name) => (name === 'blob' ? { id: '7', name, url: 'https://cdn.example/blob.png' } : null),
    },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function show(content: string, props: Partial<MarkdownRendererProps> = {}) {
  return render(
    <I18nProvider i18n={i18n}>
      <MarkdownRenderer content={content} {...props} />
    </I18nProvider>,
  );
}

const text = (container: HTMLElement) => container.textContent ?? '';

describe('inputs and what they become', () => {
  it.each([
    ['spoiler bars in inline code stay literal', '`||x||`', () => {
      expect(screen.getByText('||x||').tagName).toBe('CODE');
      expect(screen.queryByRole('button', { name: 'Click to reveal spoiler' })).toBeNull();
    }],
    ['bars outside code make a spoiler', 'a ||secret|| b', () => {
      const spoiler = screen.getByRole('button', { name: 'Click to reveal spoiler' });
      expect(spoiler).toHaveProperty('textContent', 'secret');
    }],
    ['a spoiler across lines hides every line', '||first\nsecond||', () => {
      const spoiler = screen.getByRole('button', { name: 'Click to reveal spoiler' });
      expect(spoiler.textContent).toBe('first\nsecond');
      expect(spoiler.querySelector('br')).not.toBeNull();
    }],
    ['a spoiler holding Markdown hides its bold text', '||**x**||', () => {
      const spoiler = screen.getByRole('button', { name: 'Click to reveal spoiler' });
      expect(within(spoiler).getByText('x').tagName).toBe('STRONG');
    }],
    ['a spoiler around bold ending in punctuation keeps the bold', '||**wow!**||', () => {
      expect(screen.getByText('wow!').tagName).toBe('STRONG');
    }],
    ['double underscores underline', '__word__', () => {
      expect(screen.getByText('word').className).toBe('md-underline');
      expect(screen.queryByRole('strong')).toBeNull();
    }],
    ['double asterisks make bold', '**word**', () => {
      expect(screen.getByText('word').tagName).toBe('STRONG');
    }],
    ['a short mention id stays literal', '<@1234567890>', () => {
      expect(screen.queryByRole('button')).toBeNull();
      expect(screen.getByText('<@1234567890>')).toBeTruthy();
    }],
    ['a 16-character id becomes a mention', `<@${USER_ID}>`, () => {
      expect(screen.getByRole('button', { name: `@${USER_ID}` })).toBeTruthy();
    }],
    ['a # and a letter becomes a channel pill', 'see #general now', () => {
      expect(screen.getByRole('button', { name: 'general' })).toBeTruthy();
    }],
    ['a # and a digit does not', 'issue #42', () => {
      expect(screen.queryByRole('button')).toBeNull();
    }],
    ['two dollar amounts are not math', 'it costs $5 and maybe $10 later', (container: HTMLElement) => {
      expect(text(container)).toBe('it costs $5 and maybe $10 later');
      expect(container.querySelector('[data-math]')).toBeNull();
    }],
    ['a link with another scheme shows only its text', '[click](javascript:alert(1))', () => {
      expect(screen.queryByRole('link')).toBeNull();
      expect(screen.getByText('click')).toBeTruthy();
    }],
    ['an image not on https shows its alt text', '![cat](http://example.org/cat.png)', () => {
      expect(screen.queryByRole('img')).toBeNull();
      expect(screen.getByText('[Image: cat]')).toBeTruthy();
    }],
    ['an https image is shown', '![cat](https://example.org/cat.png)', () => {
      expect(screen.getByRole('img', { name: 'cat' })).toHaveProperty('src', 'https://example.org/cat.png');
    }],
    ['-# makes subtext', '-# small print', () => {
      expect(screen.getByText('small print').className).toBe('md-subtext');
    }],
    ['a warning callout', '> [!WARNING]\n> mind the gap', () => {
      const callout = screen.getByRole('note', { name: 'WARNING' });
      expect(within(callout).getByText('mind the gap')).toBeTruthy();
      expect(callout.className).toContain('md-callout-warning');
    }],
    [':name: stays text without a server emoji', 'hello :nothing_here:', (container: HTMLElement) => {
      expect(text(container)).toBe('hello :nothing_here:');
    }],
    ['a shortcode becomes its emoji', 'nice :fire:', (container: HTMLElement) => {
      expect(text(container)).toBe('nice 🔥');
    }],
    [':name: of a server emoji shows its image', 'hi :blob:', () => {
      expect(screen.getByRole('img', { name: ':blob:' })).toHaveProperty('src', 'https://cdn.example/blob.png');
    }],
    ['a custom emoji by id', '<:party_parrot:42>', () => {
      expect(screen.getByRole('img', { name: ':party_parrot:' })).toBeTruthy();
    }],
    ['an unknown custom emoji shows its name', '<a:gone:99>', () => {
      expect(screen.getByText(':gone:').className).toBe('md-emoji-missing');
    }],
    ['a mention in a list item', '- hi @alice', () => {
      expect(within(screen.getByRole('listitem')).getByRole('button', { name: '@alice' })).toBeTruthy();
    }],
    ['a mention in a heading', '# hi @alice', () => {
      expect(within(screen.getByRole('heading')).getByRole('button', { name: '@alice' })).toBeTruthy();
    }],
    ['a mention in a table cell', '| a |\n| - |\n| @alice |', () => {
      expect(within(screen.getByRole('cell')).getByRole('button', { name: '@alice' })).toBeTruthy();
    }],
    ['an address keeps its fragment', 'https://x.y/a#section', () => {
      const link = screen.getByRole('link', { name: 'https://x.y/a#section' });
      expect(link.getAttribute('href')).toBe('https://x.y/a#section');
      expect(screen.queryByRole('button')).toBeNull();
    }],
    ['an address keeps its underscores and dollars', 'https://x.y/__init__/$a$', () => {
      expect(screen.getByRole('link').getAttribute('href')).toBe('https://x.y/__init__/$a$');
    }],
    ['an e-mail address stays whole', 'write to user@example.com today', () => {
      const link = screen.getByRole('link', { name: 'user@example.com' });
      expect(link.getAttribute('href')).toBe('mailto:user@example.com');
      expect(screen.queryByRole('button')).toBeNull();
    }],
    ['a link destination is not rewritten', '[docs](https://x.y/#intro)', () => {
      expect(screen.getByRole('link', { name: 'docs' }).getAttribute('href')).toBe('https://x.y/#intro');
    }],
    ['an escaped brace', '\\{', (container: HTMLElement) => {
      expect(text(container)).toBe('{');
    }],
    ['a forged marker stays text', '%%SPOILER%%x%%/SPOILER%% \uE004\u00B7y\u00B7\uE005 \uE0000\uE001', (container: HTMLElement) => {
      expect(screen.queryByRole('button')).toBeNull();
      expect(text(container)).toBe('%%SPOILER%%x%%/SPOILER%% \u00B7y\u00B7 0');
    }],
    ['a forged code placeholder stays text', '%CODE0% and `real`', (container: HTMLElement) => {
      expect(text(container)).toBe('%CODE0% and real');
      expect(screen.getByText('real').tagName).toBe('CODE');
    }],
    ['an address inside a spoiler', '||https://x.y/a||', () => {
      const spoiler = screen.getByRole('button', { name: 'Click to reveal spoiler' });
      expect(spoiler.textContent).toBe('https://x.y/a');
    }],
    ['an angle autolink shows its address', '<https://x.y/?q=1>', () => {
      expect(screen.getByRole('link', { name: 'https://x.y/?q=1' })).toBeTruthy();
    }],
    ['a mention inside link text is no control of its own', '[@bob in #lobby](https://x.y/)', () => {
      expect(screen.getByRole('link', { name: '@bob in lobby' })).toBeTruthy();
      expect(screen.queryByRole('button')).toBeNull();
    }],
    ['raw HTML is shown as text', '<b>bold</b>', (container: HTMLElement) => {
      expect(container.querySelector('b')).toBeNull();
      expect(text(container)).toBe('<b>bold</b>');
    }],
    ['every line break is kept', 'one\ntwo', (container: HTMLElement) => {
      expect(container.querySelectorAll('br')).toHaveLength(1);
    }],
    ['strikethrough and a ticked task', '~~gone~~\n\n- [x] done', () => {
      expect(screen.getByText('gone').tagName).toBe('DEL');
      expect(screen.getByRole('checkbox')).toHaveProperty('checked', true);
    }],
    ['inline code', 'use `npm`', () => {
      expect(screen.getByText('npm').className).toBe('md-inline-code');
    }],
    ['>>> at a line start renders nothing', '>>> quoted', (container: HTMLElement) => {
      expect(container.querySelector('blockquote')).toBeNull();
      expect(text(container)).toBe('quoted');
    }],
  ] as const)('%s', (_name, content, check) => {
    const { container } = show(content);
    check(container);
  });

  it('renders nothing for an empty text', () => {
    const { container } = show('');
    expect(container.firstChild).toBeNull();
  });

  it.each([
    ['quotes', `${'> '.repeat(4000)}deep`, 'blockquote'],
    ['lists', `${'- '.repeat(2000)}deep`, 'ul'],
  ])('keeps deep %s to 32 levels, the rest as text', (_name, content, tag) => {
    const { container } = show(content);
    expect(container.querySelectorAll(tag)).toHaveLength(32);
    expect(text(container)).toContain('deep');
  });

  it('adds its class beside markdown-content', () => {
    const { container } = show('x', { className: 'jumbo-emoji' });
    expect(container.firstElementChild?.className).toBe('markdown-content jumbo-emoji');
  });
});

describe('spoilers', () => {
  it('keep a hidden link out of reach until revealed', () => {
    show('||[site](https://example.org/)||');
    const spoiler = screen.getByRole('button', { name: 'Click to reveal spoiler' });
    expect(screen.queryByRole('link')).toBeNull();
    fireEvent.click(spoiler);
    expect(screen.getByRole('link', { name: 'site' })).toBeTruthy();
  });

  it('reveal on a click and hide on the next', () => {
    show('||**x**||');
    const spoiler = screen.getByRole('button', { name: 'Click to reveal spoiler' });
    fireEvent.click(spoiler);
    expect(spoiler.getAttribute('title')).toBe('Click to hide');
    expect(spoiler.getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(spoiler);
    expect(spoiler.getAttribute('title')).toBe('Click to reveal spoiler');
  });

  it('across paragraphs hide every block between the bars', () => {
    const { container } = show('before ||one\n\ntwo|| after');
    const spoiler = screen.getByRole('button', { name: 'Click to reveal spoiler' });
    expect(spoiler.textContent).toContain('one');
    expect(spoiler.textContent).toContain('two');
    const outside = text(container).replace(spoiler.textContent ?? '', '');
    expect(outside).not.toMatch(/one|two/);
  });
});

describe('mentions and channels', () => {
  it('names a user from the mention list and reports clicks', () => {
    const onUserMention = vi.fn();
    show(`hey <@${USER_ID}>`, { mentions: [{ id: USER_ID, username: 'alice' }], onUserMention });
    fireEvent.click(screen.getByRole('button', { name: '@alice' }));
    expect(onUserMention).toHaveBeenCalledWith('alice', expect.anything());
  });

  it.each([
    [{ name: 'mods', color: '#FF0000' }, '@mods', 'rgb(255, 0, 0)', 'rgba(255, 0, 0, 0.125)'],
    [{ name: 'mods', color: 'red;background:url(x)' }, '@mods', 'rgb(153, 170, 181)', 'rgba(153, 170, 181, 0.125)'],
    [null, `@${ROLE_ID}`, 'rgb(153, 170, 181)', 'rgba(153, 170, 181, 0.125)'],
  ])('a role mention of %j', (role, label, color, background) => {
    show(`<@&${ROLE_ID}>`, { roleResolver: () => role });
    const pill = screen.getByText(label);
    expect(pill.style.color).toBe(color);
    expect(pill.style.backgroundColor).toBe(background);
  });

  it('marks @everyone and @here as broadcasts', () => {
    show('@everyone @Here @bob');
    expect(screen.getByRole('button', { name: '@everyone' }).className).toContain('md-mention-broadcast');
    expect(screen.getByRole('button', { name: '@Here' }).className).toContain('md-mention-broadcast');
    expect(screen.getByRole('button', { name: '@bob' }).className).not.toContain('md-mention-broadcast');
  });

  it('resolves a channel by id and reports clicks by id or name', () => {
    const onChannelMention = vi.fn();
    show(`<#${CHANNEL_ID}> and #lobby`, {
      channelResolver: () => ({ name: 'voice-chat', type: 'voice' }),
      onChannelMention,
    });
    fireEvent.click(screen.getByRole('button', { name: 'voice-chat' }));
    fireEvent.click(screen.getByRole('button', { name: 'lobby' }));
    expect(onChannelMention.mock.calls).toEqual([[CHANNEL_ID], ['lobby']]);
  });
});

describe('links', () => {
  it('routes a channel address of the client itself as a pill', () => {
    show(`${window.location.origin}/servers/srv1/channels/ch1`);
    fireEvent.click(screen.getByRole('button', { name: /ch1/ }));
    expect(navigateTo).toHaveBeenCalledWith('/servers/srv1/channels/ch1');
  });

  it('routes another address of the client in the page', () => {
    show(`[settings](${window.location.origin}/settings?tab=2)`);
    fireEvent.click(screen.getByRole('link', { name: 'settings' }));
    expect(navigateTo).toHaveBeenCalledWith('/settings?tab=2');
  });

  it('opens outside links in a new window without opener', () => {
    show('[site](https://example.org/)');
    const link = screen.getByRole('link', { name: 'site' });
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
  });
});

describe('timestamps', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-10T12:00:00Z'));
  });
  const now = Date.parse('2026-03-10T12:00:00Z') / 1000;

  it.each([
    [`<t:${now - 30}:R>`, 'just now'],
    [`<t:${now + 600}:R>`, 'just now'],
    [`<t:${now - 60}:R>`, '1 minute ago'],
    [`<t:${now - 300}>`, '5 minutes ago'],
    [`<t:${now - 7200}:R>`, '2 hours ago'],
    [`<t:${now - 86400}:R>`, '1 day ago'],
    ['<t:0:R>', new Date(0).toLocaleDateString()],
    ['<t:99999999999999999:R>', 'Invalid Date'],
  ])('%s reads %s', (content, expected) => {
    const { container } = show(content);
    expect(container.querySelector('time')?.textContent).toBe(`🕒 ${expected}`);
  });
});

describe('code', () => {
  it('shows a block with its language and copies it', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { container } = show('```js\nconst a = 1;\n```');
    expect(screen.getByText('js')).toBeTruthy();
    expect(container.querySelector('pre')?.textContent).toBe('const a = 1;');
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await screen.findByRole('button', { name: 'Copied' });
    expect(writeText).toHaveBeenCalledWith('const a = 1;');
  });

  it('highlights once the grammar of an alias has loaded', async () => {
    const { container } = show('```js\nconst a = "x";\n```');
    await waitFor(() => expect(container.querySelector('pre .token.keyword')?.textContent).toBe('const'));
  });

  it.each(['constructor', '__proto__', 'nosuchlanguage'])('shows a block named %s as plain text', (name) => {
    const { container } = show(`\`\`\`${name}\nx\n\`\`\``);
    expect(screen.getByText(name)).toBeTruthy();
    expect(container.querySelector('pre')?.textContent).toBe('x');
  });

  it('calls a block without a language plaintext', () => {
    show('```\nplain\ntext\n```');
    expect(screen.getByText('plaintext')).toBeTruthy();
  });
});

describe('math', () => {
  it('shows the source while KaTeX loads, then the rendered expression', async () => {
    const { container } = show('inline $x^2$ and\n$$\\frac{a}{b}$$');
    const pending = container.querySelectorAll('[data-math="pending"]');
    if (pending.length > 0) expect(pending[0]?.textContent).toBe('$x^2$');
    await waitFor(() => expect(container.querySelectorAll('[data-math="rendered"]')).toHaveLength(2));
    expect(container.querySelector('.md-math-block .katex-display')).not.toBeNull();
  });

  it('keeps underscores and escapes of the math body away from Markdown', async () => {
    const { container } = show('$a_1 * b_2$');
    await waitFor(() => expect(container.querySelector('[data-math="rendered"]')).not.toBeNull());
    expect(container.querySelector('em')).toBeNull();
    expect(container.querySelectorAll('.katex .msupsub')).toHaveLength(2);
  });

  it('leaves \\href without a link', async () => {
    const { container } = show('$\\href{javascript:alert(1)}{x}$');
    await waitFor(() => expect(container.querySelector('[data-math="rendered"]')).not.toBeNull());
    expect(container.querySelector('a')).toBeNull();
  });

  it('shows an over-long expression as red source', async () => {
    const source = 'x+'.repeat(1500) + 'x';
    const { container } = show(`$${source}$`);
    await waitFor(() => expect(container.querySelector('[data-math="failed"] code')).not.toBeNull());
    await act(async () => undefined);
  });
});
