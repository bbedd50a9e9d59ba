// Errors are made through yoga so that its error masking recognises them as
// intended (not masked) whichever copy of graphql-js a loader picks.
import { createSchema } from 'graphql-yoga';
import { normaliseEmail, type Preset } from '../accounts.ts';
import type { App } from '../app.ts';
import type { AuthSession } from '../authSessions.ts';
import { InputError, type Device, type DeviceIdentity } from '../devices.ts';
// Modules that add their own types and operations to the schema.
import * as catalogueGraphql from '../catalogue/graphql.ts';
import { fail, requireAuth } from './auth.ts';
import * as aiGraphql from '../ai/graphql.ts';
import * as fittingGraphql from '../fitting/graphql.ts';

export interface RequestContext {
  app: App;
  request: Request;
  remoteAddress: string | null;
}

const typeDefs = /* GraphQL */ `
  type Query {
    getMyInfo: MyInfo
    getAuthSessionStatus(id: ID!, pollSecret: String): AuthSessionStatusPayload!
    getLatestRelease(platform: String!): Release
  }

  type Mutation {
    login(email: String!, password: String!): LoginPayload!
    resolveOrRegisterDevice(input: ResolveOrRegisterDeviceInput!): ResolveOrRegisterDevicePayload!
    assignDevicePreset(deviceId: String!, presetId: ID): Device!
    unregisterDevice(deviceId: String!): OperationResult!
    createAuthSession: CreateAuthSessionPayload!
  }

  type LoginPayload {
    success: Boolean!
    token: String
    message: String
  }

  type MyInfo {
    id: ID!
    email: String!
    name: String
    isAdmin: Boolean!
    isSuperAdmin: Boolean!
    isSuspended: Boolean!
    maxDevices: Int
    presets: [Preset!]!
    devices: [Device!]!
  }

  type Preset {
    id: ID!
    name: String
    createdAt: String!
  }

  type Device {
    id: ID!
    deviceId: String!
    deviceName: String
    platform: String
    activePresetId: ID
    activePreset: Preset
    publicIp: String
    localIp: String
    createdAt: String!
  }

  input ResolveOrRegisterDeviceInput {
    installId: String!
    hwidHash: String!
    macHash: String!
    hardwareId: String
    platform: String!
    localIp: String
    latitude: Float
    longitude: Float
    isHeartbeat: Boolean
  }

  type ResolveOrRegisterDevicePayload {
    success: Boolean!
    message: String
    device: Device
  }

  type OperationResult {
    success: Boolean!
    message: String
  }

  type AuthSession {
    id: ID!
    status: String!
    expiresAt: String!
  }

  type CreateAuthSessionPayload {
    success: Boolean!
    message: String
    pollSecret: String
    session: AuthSession
  }

  type AuthSessionStatusPayload {
    success: Boolean!
    message: String
    token: String
    session: AuthSession
  }

  type Release {
    id: ID!
    platform: String!
    version: String!
    url: String!
    notes: String
    pubDate: String
    isActive: Boolean!
  }
`;


const presetView = (p: Preset) => ({ id: String(p.id), name: p.name, createdAt: p.createdAt });

function deviceView(app: App, d: Device) {
  const preset = d.activePresetId !== null ? app.accounts.preset(d.activePresetId) : undefined;
  return {
    id: String(d.id),
    deviceId: d.deviceId,
    deviceName: d.deviceName,
    platform: d.platform,
    activePresetId: preset ? String(preset.id) : null,
    activePreset: preset ? presetView(preset) : null,
    publicIp: d.publicIp,
    localIp: d.localIp,
    createdAt: d.createdAt,
  };
}

const sessionView = (s: AuthSession) => ({ id: s.id, status: s.status, expiresAt: new Date(s.expiresAt).toISOString() });

const MAX_EMAIL = 254;
const MAX_PASSWORD = 1024;

export function buildSchema() {
  return createSchema<RequestContext>({
    typeDefs: [typeDefs, catalogueGraphql.typeDefs, aiGraphql.typeDefs, fittingGraphql.typeDefs],
    resolvers: [catalogueGraphql.resolvers, aiGraphql.resolvers, fittingGraphql.resolvers, {
      Query: {
        getMyInfo: (_: unknown, __: unknown, ctx: RequestContext) => {
          const { account } = requireAuth(ctx);
          return {
            id: String(account.id),
            email: account.email,
            name: account.name,
            isAdmin: account.isAdmin,
            isSuperAdmin: account.isSuperAdmin,
            isSuspended: account.isSuspended,
            maxDevices: account.maxDevices,
            presets: ctx.app.accounts.presets(account.id).map(presetView),
            devices: ctx.app.devices.linkedTo(account.id).map((d) => deviceView(ctx.app, d)),
          };
        },

        getAuthSessionStatus: (
          _: unknown,
          args: { id: string; pollSecret?: string | null },
          ctx: RequestContext,
        ) => {
          const { authSessions, accounts } = ctx.app;
          const refuse = (message: string) => ({ success: false, message, token: null, session: null });
          if (args.id.length > 64) return refuse('SESSION_NOT_FOUND');
          const session = authSessions.get(args.id);
          if (!session) return refuse('SESSION_NOT_FOUND');
          if (!args.pollSecret) return refuse('POLL_SECRET_REQUIRED');
          if (!authSessions.secretMatches(args.id, args.pollSecret)) return refuse('INVALID_POLL_SECRET');
          if (session.status !== 'CONFIRMED') return { success: true, message: null, token: null, session: sessionView(session) };
          if (session.tokenIssued) {
            return { success: true, message: 'TOKEN_ALREADY_ISSUED', token: null, session: sessionView(session) };
          }
          const account = session.approvedAccountId !== null ? accounts.byId(session.approvedAccountId) : undefined;
          if (!account || account.isSuspended) return refuse('ACCOUNT_DISABLED');
          if (!authSessions.claimToken(session.id)) {
            return { success: true, message: 'TOKEN_ALREADY_ISSUED', token: null, session: sessionView(session) };
          }
          return { success: true, message: null, token: accounts.issueToken(account.id), session: sessionView(session) };
        },

        getLatestRelease: (_: unknown, args: { platform: string }, ctx: RequestContext) =>
          args.platform.length > 32 ? null : ctx.app.releases.latest(args.platform),
      },

      Mutation: {
        login: async (_: unknown, args: { email: string; password: string }, ctx: RequestContext) => {
          const { accounts, loginLimiter } = ctx.app;
          const email = normaliseEmail(args.email);
          const refuse = (message: string) => ({ success: false, token: null, message });
          if (!email || !args.password) return refuse('MISSING_FIELDS');
          if (email.length > MAX_EMAIL || args.password.length > MAX_PASSWORD) return refuse('AUTH_FAILED');
          const address = ctx.remoteAddress ?? '';
          if (!loginLimiter.begin(email, address)) return refuse('TOO_MANY_ATTEMPTS');
          const check = await accounts.checkCredentials(email, args.password);
          if (!check.ok) return refuse('AUTH_FAILED');
          loginLimiter.succeeded(email, address);
          if (check.account.isSuspended) return refuse('ACCOUNT_DISABLED');
          return { success: true, token: accounts.issueToken(check.account.id), message: null };
        },

        resolveOrRegisterDevice: (_: unknown, args: { input: DeviceIdentity }, ctx: RequestContext) => {
          const { account } = requireAuth(ctx);
          try {
            const outcome = ctx.app.devices.resolve(account, args.input, ctx.remoteAddress);
            return outcome.ok
              ? { success: true, message: null, device: deviceView(ctx.app, outcome.device) }
              : { success: false, message: outcome.code, device: null };
          } catch (error) {
            if (error instanceof InputError) throw fail('INVALID_INPUT', error.message);
            throw error;
          }
        },

        assignDevicePreset: (
          _: unknown,
          args: { deviceId: string; presetId?: string | null },
          ctx: RequestContext,
        ) => {
          const { account } = requireAuth(ctx);
          if (account.isSuspended) throw fail('ACCOUNT_DISABLED');
          const device = ctx.app.devices.byDeviceId(args.deviceId);
          if (!device || device.accountId !== account.id) throw fail('DEVICE_NOT_FOUND');
          if (!device.linked) throw fail('DEVICE_UNLINKED');
          let presetId: number | null = null;
          if (args.presetId != null && args.presetId !== '') {
            const preset = /^\d{1,15}$/.test(args.presetId) ? ctx.app.accounts.preset(Number(args.presetId)) : undefined;
            if (!preset || preset.accountId !== account.id) throw fail('PRESET_NOT_FOUND');
            presetId = preset.id;
          }
          return deviceView(ctx.app, ctx.app.devices.setPreset(device.deviceId, presetId));
        },

        unregisterDevice: (_: unknown, args: { deviceId: string }, ctx: RequestContext) => {
          const { account, tokenId } = requireAuth(ctx);
          const device = ctx.app.devices.byDeviceId(args.deviceId);
          if (!device || device.accountId !== account.id) {
            const owned = device?.linked && device.accountId !== account.id;
            return { success: false, message: owned ? 'DEVICE_OWNED_BY_ANOTHER_USER' : 'DEVICE_NOT_FOUND' };
          }
          // The kiosk signs out: release the device and end this token's session.
          ctx.app.devices.release(device.deviceId);
          ctx.app.accounts.revokeToken(tokenId);
          return { success: true, message: null };
        },

        createAuthSession: (_: unknown, __: unknown, ctx: RequestContext) => {
          const key = ctx.remoteAddress ?? '';
          if (ctx.app.qrCreateLimiter.isBlocked(key)) {
            return { success: false, message: 'TOO_MANY_REQUESTS', pollSecret: null, session: null };
          }
          ctx.app.qrCreateLimiter.fail(key);
          const { session, pollSecret } = ctx.app.authSessions.create({
            address: ctx.remoteAddress,
            agent: ctx.request.headers.get('user-agent'),
          });
          return { success: true, message: null, pollSecret, session: sessionView(session) };
        },
      },
    }],
  });
}
