// The status check that may stop a signed-in user at a review, disabled or onboarding page.
import { apiFetch, ApiError } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { createLogger } from '../../lib/logger';

const logger = createLogger('App');

export const GATE_TYPES = ['pending_verification', 'account_disabled', 'onboarding_incomplete'] as const;
export type GateType = (typeof GATE_TYPES)[number];

function gateOf(error: unknown): GateType | null {
  if (!(error instanceof ApiError) || error.status !== 403) return null;
  const body = error.body as { type?: unknown } | null;
  const type = body && typeof body === 'object' ? body.type : undefined;
  return GATE_TYPES.find((gate) => gate === type) ?? null;
}

/** The gate for the signed-in user, or null when the app may show its routes. */
export async function checkStatusGate(): Promise<GateType | null> {
  try {
    await apiFetch(API_ENDPOINTS.AUTH_STATUS);
    return null;
  } catch (error) {
    const gate = gateOf(error);
    if (!gate) logger.error('Auth status check error:', error);
    return gate;
  }
}
