import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_CHART_PREFERENCES, type ChartPreferences } from '../chart/chartPreferences';
import { CHART_ATTRIBUTION_URL } from '../common/hostContract';
import type { AuthUser } from '../common/hostRecords';
import { bot } from '../common/testing/fixtures';
import { memoryStorage } from '../common/testing/memoryStorage';
import type { UpdateState } from './appUpdater';
import { SettingsView, type SettingsViewProps } from './SettingsView';
import { SUMMARY_PERIOD_KEY } from './summaryRules';
import { PendingHost, settled } from '../common/testing/pendingHost';

afterEach(cleanup);

const ADMIN: AuthUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };

function updaterIn(state: Partial<UpdateState> = {}): UpdateState {
  return {
    status: 'current',
    message: 'Version 0.2.8 is up to date',
    progress: 0,
    currentVersion: '0.2.8',
    availableVersion: null,
    installBlocked: null,
    autoUpdate: false,
    install: vi.fn(),
    retry: vi.fn(),
    cancel: vi.fn(),
    setAutoUpdate: vi.fn(),
    ...state,
  };
}

function renderView(overrides: Partial<SettingsViewProps> = {}) {
  const host = new PendingHost();
  const { storage, map } = memoryStorage();
  const props: SettingsViewProps = {
    bots: [bot('v2', { name: 'Momentum v2' })],
    user: ADMIN,
    profileDescription: 'Building automated trading systems.',
    onProfileSave: vi.fn(),
    textSize: 'medium',
    onTextSizeChange: vi.fn(),
    chartPreferences: { ...DEFAULT_CHART_PREFERENCES },
    onChartPreferencesChange: vi.fn(),
    updater: updaterIn(),
    bridge: host.bridge(),
    storage,
    picture: null,
    onPictureChange: vi.fn(),
    pictureFromFile: vi.fn(),
    ...overrides,
  };
  const view = render(<SettingsView {...props} />);
  return { ...view, host, map, props, rerenderWith: (change: Partial<SettingsViewProps>) => view.rerender(<SettingsView {...props} {...change} />) };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('the profile picture', () => {
  const PNG = 'data:image/png;base64,iVBORw0KGgo=';
  const chooseFile = (file: File) => fireEvent.change(document.querySelector('input[type=file]') as HTMLInputElement, { target: { files: [file] } });
  const avatarImage = () => document.querySelector('.settings-avatar img');

  it('"Choose image" opens the file field for images', () => {
    renderView();
    const input = document.querySelector('input[type=file]') as HTMLInputElement;
    const opened = vi.fn();
    input.addEventListener('click', opened);
    fireEvent.click(button('Choose image'));
    expect(opened).toHaveBeenCalledTimes(1);
    expect(input.accept).toBe('image/*');
  });

  it('keeps the picture made from the chosen file', async () => {
    const pictureFromFile = vi.fn(async () => ({ ok: true as const, value: PNG }));
    const { props } = renderView({ pictureFromFile });
    const file = new File(['x'], 'me.png', { type: 'image/png' });
    await act(async () => chooseFile(file));
    expect(pictureFromFile).toHaveBeenCalledWith(file);
    expect(props.onPictureChange).toHaveBeenCalledWith(PNG);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows why a file is refused, keeps nothing and clears the line after a good file', async () => {
    const pictureFromFile = vi
      .fn()
      .mockResolvedValueOnce({ ok: false, failure: 'Choose an image under 10 MB and at most 8000 pixels on each side.' })
      .mockResolvedValueOnce({ ok: true, value: PNG });
    const { props } = renderView({ pictureFromFile, picture: PNG });
    await act(async () => chooseFile(new File(['x'], 'huge.png')));
    expect(screen.getByRole('alert').textContent).toBe('Choose an image under 10 MB and at most 8000 pixels on each side.');
    expect(props.onPictureChange).not.toHaveBeenCalled();
    expect(avatarImage()?.getAttribute('src')).toBe(PNG);
    await act(async () => chooseFile(new File(['x'], 'me.png')));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(props.onPictureChange).toHaveBeenCalledWith(PNG);
  });

  it('shows the picture in place of the initials, and "Remove" only while there is one', () => {
    const { props, rerenderWith } = renderView({ picture: PNG });
    expect(avatarImage()?.getAttribute('src')).toBe(PNG);
    expect(document.querySelector('.settings-avatar')?.textContent).toBe('');
    fireEvent.click(button('Remove'));
    expect(props.onPictureChange).toHaveBeenCalledWith(null);
    rerenderWith({ picture: null });
    expect(avatarImage()).toBeNull();
    expect(document.querySelector('.settings-avatar')?.textContent).toBe('AL');
    expect(screen.queryByRole('button', { name: 'Remove' })).toBeNull();
  });
});

describe('the profile', () => {
  it('saves the username with single blanks and the description trimmed, shows them so, and reads "Applied" until the next edit', () => {
    const { props } = renderView();
    fireEvent.change(field('Username'), { target: { value: '  Ada   King  ' } });
    fireEvent.change(field('Description'), { target: { value: '  Counts things.  ' } });
    fireEvent.click(button('Save changes'));

    expect(props.onProfileSave).toHaveBeenCalledExactlyOnceWith({ displayName: 'Ada King', description: 'Counts things.' });
    expect(field('Username').value).toBe('Ada King');
    expect(field('Description').value).toBe('Counts things.');
    expect(button('Applied').className).toContain('settings-save--applied');

    fireEvent.change(field('Description'), { target: { value: 'Counts things again.' } });
    expect(button('Save changes').disabled).toBe(false);
  });

  it('cannot save a one-letter username, by the button or by Enter', () => {
    const { props } = renderView();
    fireEvent.change(field('Username'), { target: { value: '  A  ' } });
    expect(button('Save changes').disabled).toBe(true);
    fireEvent.submit(field('Username'));
    expect(props.onProfileSave).not.toHaveBeenCalled();
  });

  it('draws the initials of the saved name with the e-mail and role', () => {
    renderView({ user: { ...ADMIN, displayName: 'grace brewster hopper' } });
    expect(document.querySelector('.settings-avatar')?.textContent).toBe('GB');
    expect(screen.getByText('ada@example.com · admin')).toBeTruthy();
  });
});

describe('chart appearance', () => {
  const preset = (name: string) => within(screen.getByRole('radiogroup', { name: 'Chart detail preset' })).getByRole('radio', { name });
  const lastChange = (props: SettingsViewProps) => vi.mocked(props.onChartPreferencesChange).mock.lastCall?.[0] as ChartPreferences;

  it('marks a preset only while every switch matches it', () => {
    const { props, rerenderWith } = renderView();
    expect(preset('Full').getAttribute('aria-checked')).toBe('true');

    fireEvent.click(preset('Minimal'));
    const minimal = lastChange(props);
    expect(minimal).toMatchObject({ showGrid: false, showOhlc: false, showRiskBoxes: false, showContext: false, upColor: '#39c883' });
    rerenderWith({ chartPreferences: minimal });
    expect(preset('Minimal').getAttribute('aria-checked')).toBe('true');
    expect(button('Grid').getAttribute('aria-pressed')).toBe('false');

    fireEvent.click(button('Grid'));
    const mixed = lastChange(props);
    expect(mixed).toEqual({ ...minimal, showGrid: true });
    rerenderWith({ chartPreferences: mixed });
    expect([preset('Full'), preset('Minimal')].map((radio) => radio.getAttribute('aria-checked'))).toEqual(['false', 'false']);
  });

  it.each<[string, keyof ChartPreferences]>([
    ['OHLC values', 'showOhlc'],
    ['Trade markers', 'showMarkers'],
    ['Crosshair', 'showCrosshair'],
    ['Axis labels', 'showAxes'],
    ['Current price', 'showPriceLine'],
    ['TP / stop zones', 'showRiskBoxes'],
    ['Chart details', 'showContext'],
  ])('"%s" switches %s alone', (label, flag) => {
    const { props } = renderView();
    fireEvent.click(button(label));
    expect(lastChange(props)).toEqual({ ...DEFAULT_CHART_PREFERENCES, [flag]: false });
  });

  it('sends a picked colour at once and "Reset colors" restores both defaults, switches untouched', () => {
    const custom = { ...DEFAULT_CHART_PREFERENCES, upColor: '#112233', downColor: '#AABBCC', showGrid: false };
    const { props } = renderView({ chartPreferences: custom });
    fireEvent.input(field('Down candle color'), { target: { value: '#ff0000' } });
    expect(lastChange(props)).toEqual({ ...custom, downColor: '#ff0000' });

    fireEvent.click(button('Reset colors'));
    expect(lastChange(props)).toEqual({ ...custom, upColor: '#39c883', downColor: '#e65f69' });
  });
});

describe('friend access', () => {
  it('creates a viewer invitation, shows its code, and keeps it under a later failure', async () => {
    const { host } = renderView();
    fireEvent.click(button('Create invite'));
    expect(button('Creating…').disabled).toBe(true);
    expect(host.last('create_account_invite').args).toEqual({ role: 'viewer' });

    await act(async () => {
      host.last('create_account_invite').resolve({ code: 'QRW-7F3K-92XD', role: 'viewer', expiresAt: 1_767_225_600 });
      await settled();
    });
    expect(document.querySelector('.invite-code')?.textContent).toBe('QRW-7F3K-92XD');

    fireEvent.click(button('Create invite'));
    await act(async () => {
      host.last('create_account_invite').reject('Only administrators can invite');
      await settled();
    });
    expect(screen.getByRole('alert').textContent).toBe('Only administrators can invite');
    expect(document.querySelector('.invite-code')?.textContent).toBe('QRW-7F3K-92XD');
    expect(button('Create invite').disabled).toBe(false);
  });

  it('shows the fixed sentence for a failure without text, and a new code clears the error', async () => {
    const { host } = renderView();
    fireEvent.click(button('Create invite'));
    await act(async () => {
      host.last('create_account_invite').reject({ status: 500 });
      await settled();
    });
    expect(screen.getByRole('alert').textContent).toBe('Could not create an invitation.');

    fireEvent.click(button('Create invite'));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each(['trader', 'viewer'])('is not offered to a %s', (role) => {
    renderView({ user: { ...ADMIN, role } });
    expect(screen.queryByText('Friend access')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Create invite' })).toBeNull();
  });
});

describe('the update block', () => {
  it.each<[string, 'install' | 'retry' | 'cancel', Partial<UpdateState>]>([
    ['Update', 'install', { status: 'available', availableVersion: '0.2.9' }],
    ['Retry update', 'retry', { status: 'error', availableVersion: '0.2.9' }],
    ['Retry', 'retry', { status: 'error', availableVersion: null }],
    ['Cancel', 'cancel', { status: 'downloading', availableVersion: '0.2.9' }],
  ])('"%s" calls %s', (label, action, state) => {
    const updater = updaterIn(state);
    renderView({ updater });
    fireEvent.click(button(label));
    expect(updater[action]).toHaveBeenCalledOnce();
  });

  it('shows the progress while downloading, with Cancel beside it and the switch held', () => {
    const updater = updaterIn({ status: 'downloading', message: 'Downloading Quarrow 0.2.9', progress: 42, availableVersion: '0.2.9' });
    renderView({ updater });
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('42');
    expect(screen.getByText('Downloading Quarrow 0.2.9')).toBeTruthy();
    expect((screen.getByRole('switch') as HTMLButtonElement).disabled).toBe(true);
    expect(button('Cancel').disabled).toBe(false);
    expect(screen.queryByRole('button', { name: /Update|Retry/ })).toBeNull();
  });

  it('offers no Cancel once the installation has begun', () => {
    renderView({ updater: updaterIn({ status: 'installing', message: 'Installing Quarrow 0.2.9…', progress: 100, availableVersion: '0.2.9' }) });
    expect(screen.getByRole('progressbar')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Cancel|Update|Retry/ })).toBeNull();
  });

  it('shows a release that a packaged installation cannot install with the reason and no action to install it', () => {
    const reason = "Update Quarrow with your system's package manager";
    renderView({ updater: updaterIn({ status: 'available', message: 'Version 0.2.9 is available', availableVersion: '0.2.9', installBlocked: reason }) });
    expect(screen.getByText('Version 0.2.9 is available')).toBeTruthy();
    expect(screen.getByText(reason)).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Update|Retry/ })).toBeNull();
  });

  it('switches auto update to the opposite of what it shows', () => {
    const updater = updaterIn({ autoUpdate: true });
    renderView({ updater });
    const toggle = screen.getByRole('switch', { name: 'Automatically install updates when Quarrow opens' });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(toggle);
    expect(updater.setAutoUpdate).toHaveBeenCalledExactlyOnceWith(false);
  });

  it('in browser preview reads as the desktop app\'s feature, with no version and no action', () => {
    renderView({ updater: updaterIn({ message: 'Updates are available in the desktop app', currentVersion: '—' }) });
    expect(screen.getByText('Updates are available in the desktop app')).toBeTruthy();
    expect(screen.getByText('v—')).toBeTruthy();
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(screen.queryByRole('button', { name: /Update|Retry/ })).toBeNull();
  });
});

describe('summary and display', () => {
  it('restores the stored summary period and stores the next one', () => {
    const { storage, map } = memoryStorage({ [SUMMARY_PERIOD_KEY]: 'week' });
    renderView({ storage });
    const period = (name: string) => within(screen.getByRole('radiogroup', { name: 'Cumulative performance period' })).getByRole('radio', { name });
    expect(period('Week').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText('Last 7 days')).toBeTruthy();

    fireEvent.click(period('All time'));
    expect(map.get(SUMMARY_PERIOD_KEY)).toBe('allTime');
    expect(screen.getByText('Since each bot began')).toBeTruthy();
  });

  it('marks the text size and asks for another', () => {
    const { props } = renderView({ textSize: 'small' });
    const size = (name: string) => within(screen.getByRole('radiogroup', { name: 'Dashboard text size' })).getByRole('radio', { name });
    expect(size('S').getAttribute('aria-checked')).toBe('true');
    fireEvent.click(size('L'));
    expect(props.onTextSizeChange).toHaveBeenCalledExactlyOnceWith('large');
  });

  it('links the attribution to the chart maker\'s site, the one address the host lets out', () => {
    renderView();
    const link = screen.getByRole('link', { name: /TradingView/ }) as HTMLAnchorElement;
    expect(link.getAttribute('href')).toBe(CHART_ATTRIBUTION_URL);
  });
});
