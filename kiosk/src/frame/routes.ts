// The kiosk's screens by path, with the page title each shows. Paths outside
// this table show the not-found page.

export interface RouteInfo {
  path: string;
  title: string;
}

export const ROUTES = {
  standby: { path: '/', title: 'Standby | VestOra AI Kiosk' },
  home: { path: '/home', title: 'Home | VestOra AI Kiosk' },
  login: { path: '/login', title: 'Login | VestOra AI Kiosk' },
  camera: { path: '/camera', title: 'Camera | VestOra AI Kiosk' },
  selection: { path: '/selection', title: 'Selection | VestOra AI Kiosk' },
  measure: { path: '/measure', title: 'Measure Size | VestOra AI Kiosk' },
  personalColor: { path: '/personal-color', title: 'Personal Color | VestOra AI Kiosk' },
  fitting: { path: '/fitting', title: 'Fitting | VestOra AI Kiosk' },
  result: { path: '/result', title: 'Result | VestOra AI Kiosk' },
} as const satisfies Record<string, RouteInfo>;

export const NOT_FOUND_TITLE = '404: This page could not be found.';

/** Title of the page at `path` (path only, no query). */
export function titleFor(path: string): string {
  const route = Object.values(ROUTES).find((r) => r.path === path);
  return route ? route.title : NOT_FOUND_TITLE;
}
