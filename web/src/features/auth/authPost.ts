// The sign-in calls' own request: never throws for a status, so every answer (empty, not JSON,
// refused) becomes a record the session logic can read. Only a network failure is thrown.

export interface AuthAnswer {
  success?: boolean;
  error?: string;
  message?: string;
  accessToken?: string;
  refreshToken?: string;
  sessionId?: string;
  [key: string]: unknown;
}

export async function authPost(
  url: string,
  body: Record<string, unknown>,
  accessToken?: string | null,
): Promise<AuthAnswer> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (accessToken) headers.Authorization = `Bearer ${accessToken}`;
  const response = await fetch(url, { method: 'POST', headers, body: JSON.stringify(body) });
  const status = response.status;
  const text = await response.text();
  if (text === '') {
    return {
      success: false,
      error: `HTTP ${status}`,
      message: `Empty response from server (status ${status}). The endpoint may not exist or the backend may be unreachable.`,
    };
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    return {
      success: false,
      error: `HTTP ${status}`,
      message: `Non-JSON response from server (status ${status}): ${text.slice(0, 200)}`,
    };
  }
  const answer = parsed as AuthAnswer;
  if (!response.ok && !answer.error) return { ...answer, error: `HTTP ${status}` };
  return answer;
}
