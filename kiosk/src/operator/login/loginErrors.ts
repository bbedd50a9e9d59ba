// What the login screen shows for an auth error code (the error line of both
// tabs, and the QR tab's session error): the codes it knows map to message
// keys or to fixed texts; any other text (a back-end sentence, a
// network failure of the web engine) is shown unchanged.

import { msgKey } from '../../frame/i18n';

const ERROR_KEYS: Readonly<Record<string, string>> = {
  MISSING_FIELDS: msgKey('LOGIN_ERROR_MISSING_FIELDS'),
  AUTH_FAILED: msgKey('LOGIN_ERROR_AUTH_FAILED'),
  DEVICE_CONFLICT: msgKey('LOGIN_ERROR_DEVICE_CONFLICT'),
  NETWORK_ERROR: msgKey('LOGIN_ERROR_NETWORK'),
  DEVICE_NOT_FOUND: msgKey('LOGIN_ERROR_DEVICE_NOT_FOUND'),
  ACCOUNT_DISABLED: msgKey('LOGIN_ERROR_DISABLED'),
  // A QR session that can no longer sign in: its token or poll secret was lost, or the back end refuses it.
  QR_SESSION_LOST: msgKey('LOGIN_QR_SESSION_LOST'),
  SESSION_NOT_FOUND: msgKey('LOGIN_QR_SESSION_LOST'),
  POLL_SECRET_REQUIRED: msgKey('LOGIN_QR_SESSION_LOST'),
  INVALID_POLL_SECRET: msgKey('LOGIN_QR_SESSION_LOST'),
  TOKEN_ALREADY_ISSUED: msgKey('LOGIN_QR_SESSION_LOST'),
};

/** Texts shown the same in every language. */
const FIXED_ERROR_TEXTS: Readonly<Record<string, string>> = {
  DEVICE_QUOTA_EXCEEDED: '등록 가능한 kiosk 수를 초과했습니다. 관리자 페이지에서 기존 기기를 먼저 해제해주세요.',
  DEVICE_OWNED_BY_ANOTHER_USER: '이미 다른 계정에 연결된 kiosk입니다.',
  DEVICE_RESOLVE_FAILED: 'kiosk 식별에 실패했습니다.',
};

const own = (table: object, key: string) => Object.prototype.hasOwnProperty.call(table, key);

/** The error line's text for `code`, with `translate` bound to the current language. */
export function loginErrorText(code: string, translate: (key: string) => string): string {
  if (own(ERROR_KEYS, code)) return translate(ERROR_KEYS[code]);
  if (own(FIXED_ERROR_TEXTS, code)) return FIXED_ERROR_TEXTS[code];
  return code;
}
