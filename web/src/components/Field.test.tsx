import { I18nProvider } from '@lingui/react';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { activateEnglish, i18n } from '../i18n/catalogs';
import { Field, PasswordField } from './Field';

beforeAll(activateEnglish);
afterEach(cleanup);

const withI18n = (node: React.ReactNode) => render(<I18nProvider i18n={i18n}>{node}</I18nProvider>);

describe('Field', () => {
  it('names the input by its label alone and describes it by its error and hint', () => {
    withI18n(<Field label="Password" hint="At least 8 characters" error="Too short" />);
    const input = screen.getByLabelText('Password');
    expect(input.getAttribute('aria-invalid')).toBe('true');
    const described = input.getAttribute('aria-describedby')!.split(' ').map((id) => document.getElementById(id)?.textContent);
    expect(described).toEqual(['Too short', 'At least 8 characters']);
  });

  it('without a hint or an error describes nothing and is not marked invalid', () => {
    withI18n(<Field label="Email" error="" />);
    const input = screen.getByLabelText('Email');
    expect(input.hasAttribute('aria-describedby')).toBe(false);
    expect(input.hasAttribute('aria-invalid')).toBe(false);
  });
});

describe('PasswordField', () => {
  it('shows and hides its own text with its switch', () => {
    withI18n(<PasswordField label="Password" />);
    const input = screen.getByLabelText('Password') as HTMLInputElement;
    expect(input.type).toBe('password');
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(input.type).toBe('text');
    const hide = screen.getByRole('button', { name: 'Hide' });
    expect(hide.getAttribute('aria-pressed')).toBe('true');
    expect(hide.getAttribute('aria-controls')).toBe(input.id);
    fireEvent.click(hide);
    expect(input.type).toBe('password');
  });

  it('two fields can share one switch', () => {
    function Pair() {
      const [shown, setShown] = useState(false);
      return (
        <>
          <PasswordField label="New Password" shown={shown} onShownChange={setShown} />
          <PasswordField label="Confirm Password" shown={shown} withToggle={false} />
        </>
      );
    }
    withI18n(<Pair />);
    expect(screen.getAllByRole('button')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(['New Password', 'Confirm Password'].map((name) => (screen.getByLabelText(name) as HTMLInputElement).type)).toEqual([
      'text',
      'text',
    ]);
  });
});
