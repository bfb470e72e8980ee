// The shortcodes a message may write instead of an emoji.
export const SHORTCODES: Readonly<Record<string, string>> = {
  smile: '😄', grin: '😁', joy: '😂', rofl: '🤣', smiley: '😃', sweat_smile: '😅', laughing: '😆',
  wink: '😉', blush: '😊', yum: '😋', heart_eyes: '😍', kissing_heart: '😘', relaxed: '☺️',
  stuck_out_tongue: '😛', thinking: '🤔', neutral_face: '😐', expressionless: '😑', unamused: '😒',
  roll_eyes: '🙄', grimacing: '😬', sob: '😭', cry: '😢', angry: '😠', rage: '😡', thumbsup: '👍',
  thumbs_up: '👍', '+1': '👍', thumbsdown: '👎', thumbs_down: '👎', '-1': '👎', clap: '👏', pray: '🙏',
  muscle: '💪', ok_hand: '👌', wave: '👋', point_up: '☝️', point_down: '👇', fire: '🔥', '100': '💯',
  heart: '❤️', broken_heart: '💔', star: '⭐', sparkles: '✨', zap: '⚡', boom: '💥', check: '✅',
  white_check_mark: '✅', x: '❌', warning: '⚠️', question: '❓', exclamation: '❗', eyes: '👀',
  see_no_evil: '🙈', hear_no_evil: '🙉', speak_no_evil: '🙊', skull: '💀', ghost: '👻', rocket: '🚀',
  tada: '🎉', party: '🎉', gift: '🎁', trophy: '🏆', medal: '🏅', crown: '👑', gem: '💎',
  moneybag: '💰', dollar: '💵', coffee: '☕', pizza: '🍕', hamburger: '🍔', fries: '🍟', beer: '🍺',
  wine: '🍷', cake: '🎂', dog: '🐕', cat: '🐱', mouse: '🐭', hamster: '🐹', sun: '☀️', moon: '🌙',
  cloud: '☁️', rainbow: '🌈', umbrella: '☂️', snowflake: '❄️', music: '🎵', notes: '🎶',
  microphone: '🎤', computer: '💻', phone: '📱', email: '📧', link: '🔗', lock: '🔒', key: '🔑',
  bulb: '💡', gear: '⚙️', wrench: '🔧', hammer: '🔨', shield: '🛡️',
};
