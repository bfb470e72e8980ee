// The user settings page; the page module itself is loaded by the route table.
export { settingsPorts, type SettingsPorts } from './ports';
