import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Avatar, initials } from './Avatar';
import { Button } from './Button';
import { Menu, MenuItem } from './Menu';
import { Switch } from './Toggle';
import { Tooltip } from './Tooltip';

afterEach(cleanup);

describe('Button', () => {
  it('while busy is marked busy, shows a spinner and takes no press', () => {
    const press = vi.fn();
    render(
      <Button variant="primary" busy onClick={press}>
        Sign in
      </Button>,
    );
    const button = screen.getByRole('button', { name: 'Sign in' });
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(button.querySelector('.vn-spinner')).not.toBeNull();
    fireEvent.click(button);
    expect(press).not.toHaveBeenCalled();
  });

  it('is a plain button unless told to submit', () => {
    render(<Button>Back</Button>);
    expect(screen.getByRole('button').getAttribute('type')).toBe('button');
  });
});

it('a switch flips and tells its state', () => {
  function Host() {
    const [on, setOn] = useState(false);
    return <Switch label="Compact mode" checked={on} onChange={setOn} />;
  }
  render(<Host />);
  const toggle = screen.getByRole('switch', { name: 'Compact mode' });
  expect(toggle.getAttribute('aria-checked')).toBe('false');
  fireEvent.click(toggle);
  expect(toggle.getAttribute('aria-checked')).toBe('true');
});

it('a menu moves the focus with the arrows, Home and End, wrapping and skipping disabled items', () => {
  render(
    <Menu label="Actions">
      {['one', 'two', 'three'].map((name) => (
        <MenuItem key={name} onSelect={() => {}} disabled={name === 'two'}>
          {name}
        </MenuItem>
      ))}
    </Menu>,
  );
  const [one, , three] = screen.getAllByRole('menuitem');
  one!.focus();
  const menu = screen.getByRole('menu', { name: 'Actions' });
  fireEvent.keyDown(menu, { key: 'ArrowDown' });
  expect(document.activeElement).toBe(three);
  fireEvent.keyDown(menu, { key: 'ArrowDown' });
  expect(document.activeElement).toBe(one);
  fireEvent.keyDown(menu, { key: 'End' });
  expect(document.activeElement).toBe(three);
  fireEvent.keyDown(menu, { key: 'Home' });
  expect(document.activeElement).toBe(one);
});

it('a tooltip describes its control and shows while the control has the focus', () => {
  render(
    <Tooltip text="Mute">
      <button type="button">M</button>
    </Tooltip>,
  );
  const button = screen.getByRole('button', { name: 'M' });
  const tip = document.getElementById(button.getAttribute('aria-describedby')!)!;
  expect(tip.textContent).toBe('Mute');
  expect(tip.hidden).toBe(true);
  fireEvent.focus(button);
  expect(tip.hidden).toBe(false);
  fireEvent.keyDown(button, { key: 'Escape' });
  expect(tip.hidden).toBe(true);
});

describe('Avatar', () => {
  it.each([
    ['Ana Lima', 'AL'],
    ['ana_lima', 'AL'],
    ['ana', 'AN'],
    ['  ', '?'],
  ])('the initials of %j are %s', (name, letters) => {
    expect(initials(name)).toBe(letters);
  });

  it('falls back to the initials when the picture fails or its address is not safe', () => {
    const { container, rerender } = render(<Avatar name="Ana Lima" src="https://cdn.example.org/a.png" />);
    fireEvent.error(container.querySelector('img')!);
    expect(screen.getByRole('img', { name: 'Ana Lima' }).textContent).toBe('AL');
    rerender(<Avatar name="Bo" src="javascript:alert(1)" />);
    expect(container.querySelector('img')).toBeNull();
  });
});
