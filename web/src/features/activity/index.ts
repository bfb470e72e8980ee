// Activity and idle detection. Both load on demand, never with the main script.
export const loadActivityDetection = () => import('./activityDetection');
export const loadIdleDetection = () => import('./idleDetection');
