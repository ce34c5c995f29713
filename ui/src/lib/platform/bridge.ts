// The page's only door to the native side. Two transports hide behind one API:
// - 'webview': the window shell's WebKit message handlers (postMessage with reply);
// - 'http': browser mode, the loopback server that served this page (the secret travels as a header).
// Every value crosses as JSON text so the page sees the exact value the core produced.

export type Transport = 'webview' | 'http';

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface ShellHooks {
  closeRequested(): Promise<boolean>;
  unsavedFiles(): string[];
  confirmQuit(files: string[]): Promise<boolean>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    __vellumoraShell?: ShellHooks;
  }
}

const COMMAND_HANDLER = 'vellumora';
const SHELL_HANDLER = 'vellumoraShell';
const EVENT_PREFIX = 'vellumora:';

function handler(name: string): MessageHandler | undefined {
  return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.[name];
}

export function transport(): Transport {
  return handler(COMMAND_HANDLER) ? 'webview' : 'http';
}

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string' || text === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

// WebKit rejects with an Error whose message is the text the shell passed: JSON of the rejection.
function rejectionOf(e: unknown): unknown {
  return e instanceof Error ? parseJson(e.message) : e;
}

/** What an answer's text becomes: its value, or (for `invokeUnparsed`) a function giving it. */
type Reader = (text: unknown) => unknown;

async function viaWebview(name: string, message: unknown, read: Reader = parseJson): Promise<unknown> {
  const h = handler(name);
  if (!h) throw 'Vellumora bridge unavailable';
  try {
    return read(await h.postMessage(message));
  } catch (e) {
    throw rejectionOf(e);
  }
}

// Browser mode: the run's secret comes in the address fragment, which the browser never sends to a
// server or in a Referer. It leaves the address bar at once and stays with this tab (memory, and the
// tab's session storage for a reload, which is private to this origin and so to this port).
const TOKEN_HEADER = 'X-Vellumora-Token';
const TOKEN_KEY = 'vellumora-token';

function takeToken(): string {
  const found = /(?:^#|&)token=([0-9a-f]+)/.exec(window.location.hash)?.[1];
  try {
    if (!found) return sessionStorage.getItem(TOKEN_KEY) ?? '';
    sessionStorage.setItem(TOKEN_KEY, found);
  } catch {
    // No session storage: the secret lives in memory only.
  }
  history.replaceState(history.state, '', window.location.pathname + window.location.search);
  return found ?? '';
}

const token = typeof window !== 'undefined' && transport() === 'http' ? takeToken() : '';

// Browser mode: 200 carries the result, 422 the rejection value; anything else is a refusal text.
async function viaHttp(path: string, body: unknown, read: Reader = parseJson): Promise<unknown> {
  let res: Response;
  try {
    res = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', [TOKEN_HEADER]: token },
      body: JSON.stringify(body ?? {}),
    });
  } catch (e) {
    throw `Vellumora server unreachable: ${e instanceof Error ? e.message : String(e)}`;
  }
  const text = await res.text();
  if (res.ok) return read(text);
  if (res.status === 422) throw parseJson(text);
  throw text || `HTTP ${res.status}`;
}

// Browser mode: a repository window is a browser tab; the window name plays the label, so a second
// request for the same repository focuses the existing tab.
function openRepoTab(args: Record<string, unknown>): Promise<null> {
  const id = args.repoId;
  if (typeof id !== 'string' || !/^[0-9a-f]+$/.test(id)) return Promise.reject('Invalid repository id');
  const tab = window.open(`index.html?repo=${id}#token=${token}`, `repo-${id}`);
  if (!tab) return Promise.reject('The browser blocked the new window');
  tab.focus();
  return Promise.resolve(null);
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  if (transport() === 'webview') return viaWebview(COMMAND_HANDLER, { cmd, args }) as Promise<T>;
  if (cmd === 'open_repo_window') return openRepoTab(args) as Promise<T>;
  return viaHttp(`api/invoke/${encodeURIComponent(cmd)}`, args) as Promise<T>;
}

/**
 * As `invoke`, but the answer's JSON is parsed only when the returned function is called, so a
 * large answer (the tree listing) can wait until what the user is waiting for has painted.
 */
export function invokeUnparsed<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<() => T> {
  const later: Reader = (text) => () => parseJson(text);
  if (transport() === 'webview') return viaWebview(COMMAND_HANDLER, { cmd, args }, later) as Promise<() => T>;
  return viaHttp(`api/invoke/${encodeURIComponent(cmd)}`, args, later) as Promise<() => T>;
}

function shellOp(op: string, body: Record<string, unknown> = {}): Promise<unknown> {
  return transport() === 'webview'
    ? viaWebview(SHELL_HANDLER, { op, ...body })
    : viaHttp(`api/shell/${op}`, body);
}

// --- events ---

let streaming = false;

// Browser mode: one server-sent event stream per page, re-dispatched as the same window events the
// window shell dispatches, so listeners never care about the transport. Read through fetch, since an
// EventSource cannot send the secret's header; a lost stream is opened again.
function ensureEventStream(): void {
  if (streaming || transport() !== 'http' || typeof fetch === 'undefined') return;
  streaming = true;
  void readEvents();
}

async function readEvents(): Promise<void> {
  for (;;) {
    try {
      const res = await fetch('api/events', { headers: { [TOKEN_HEADER]: token } });
      if (res.ok && res.body) {
        const reader = res.body.pipeThrough(new TextDecoderStream()).getReader();
        let buffered = '';
        for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
          const frames = (buffered + chunk.value).split('\n\n');
          buffered = frames.pop() ?? '';
          frames.forEach(dispatchFrame);
        }
      }
    } catch {
      // The server went away or the page is leaving: try again below.
    }
    await new Promise((r) => setTimeout(r, 2000));
  }
}

function dispatchFrame(frame: string): void {
  const data = frame
    .split('\n')
    .filter((line) => line.startsWith('data:'))
    .map((line) => line.slice(5).replace(/^ /, ''))
    .join('\n');
  const msg = parseJson(data) as { event?: string; payload?: unknown } | undefined;
  if (msg && typeof msg.event === 'string') {
    window.dispatchEvent(new CustomEvent(EVENT_PREFIX + msg.event, { detail: msg.payload ?? null }));
  }
}

export function listen<T = unknown>(event: string, handlerFn: (payload: T) => void): () => void {
  ensureEventStream();
  const wrapped = (e: Event) => handlerFn((e as CustomEvent<T>).detail);
  window.addEventListener(EVENT_PREFIX + event, wrapped);
  return () => window.removeEventListener(EVENT_PREFIX + event, wrapped);
}

// --- store ---

export const store = {
  async get<T>(key: string): Promise<T | undefined> {
    const reply = (await shellOp('store_get', { key })) as { value?: T } | undefined;
    return reply && 'value' in reply ? reply.value : undefined;
  },
  async set(key: string, value: unknown): Promise<void> {
    await shellOp('store_set', { key, value: value === undefined ? null : value });
  },
};

// --- folder picker ---

let folderPickerFallback: ((title?: string) => Promise<string | null>) | undefined;

export function setFolderPickerFallback(fn: (title?: string) => Promise<string | null>): void {
  folderPickerFallback = fn;
}

export async function pickFolder(title?: string): Promise<string | null> {
  if (transport() === 'http') return folderPickerFallback ? folderPickerFallback(title) : null;
  const reply = (await shellOp('pick_folder', { title: title ?? null })) as string | null | undefined;
  return typeof reply === 'string' ? reply : null;
}

// --- close and quit guards ---

let closeHandler: (() => boolean | Promise<boolean>) | undefined;
let unsavedProvider: (() => string[]) | undefined;
let quitConfirmer: ((files: string[]) => boolean | Promise<boolean>) | undefined;

// The shell calls these (webview) through its script evaluation; a missing or failing handler allows.
function installShellHooks(): void {
  if (typeof window === 'undefined' || window.__vellumoraShell) return;
  window.__vellumoraShell = {
    async closeRequested() {
      return closeHandler ? Boolean(await closeHandler()) : true;
    },
    unsavedFiles() {
      return unsavedProvider ? unsavedProvider() : [];
    },
    async confirmQuit(files: string[]) {
      return quitConfirmer ? Boolean(await quitConfirmer(files)) : true;
    },
  };
  // Browser mode: the tab itself can only be guarded synchronously, by the browser's own prompt.
  if (transport() === 'http') {
    window.addEventListener('beforeunload', (e) => {
      if (unsavedProvider && unsavedProvider().length > 0) e.preventDefault();
    });
  }
}

export function onCloseRequested(fn: () => boolean | Promise<boolean>): void {
  closeHandler = fn;
  installShellHooks();
}

export function onUnsavedFiles(provider: () => string[]): void {
  unsavedProvider = provider;
  installShellHooks();
}

export function setQuitConfirmer(fn: (files: string[]) => boolean | Promise<boolean>): void {
  quitConfirmer = fn;
  installShellHooks();
}

installShellHooks();
