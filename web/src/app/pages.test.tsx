import { I18nProvider } from '@lingui/react';
import { act, cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, expect, test } from 'vitest';
import { activateEnglish, i18n } from '../i18n/catalogs';
import { Page, preloadPage } from './pages';
import { signedOutPageAt } from './routes/signedOutPages';

beforeAll(activateEnglish);
afterEach(cleanup);

function show(name: 'Login' | 'Forgot Password') {
  render(
    <I18nProvider i18n={i18n}>
      <MemoryRouter>
        <Page name={name} />
      </MemoryRouter>
    </I18nProvider>,
  );
}

test('a page loaded ahead draws at once, without its loading line', async () => {
  await preloadPage('Login');
  act(() => show('Login'));
  expect(screen.queryByText('Loading Login...')).toBeNull();
  expect(document.querySelector('input[type="email"]')).not.toBeNull();
});

test('a page not loaded ahead shows its loading line until its module is in', async () => {
  act(() => show('Forgot Password'));
  expect(screen.getByText('Loading Forgot Password...')).toBeTruthy();
  await screen.findByRole('button', { name: /reset/i }, { timeout: 5_000 });
  expect(screen.queryByText('Loading Forgot Password...')).toBeNull();
});

test.each([
  ['/login', 'Login'],
  ['/', 'Login'],
  ['/somewhere/else', 'Login'],
  ['/register', 'Register'],
  ['/invite/abc', 'Invite'],
  ['/profile/u1', 'Profile'],
  ['/servers/s1/channels/c1', null],
])('a signed-out visit to %j shows %j first', (path, page) => {
  expect(signedOutPageAt(path)).toBe(page);
});
