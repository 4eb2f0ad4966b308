// The browser side of a session: sign-in, then a long poll for the worker's messages
// and a POST for each action. Windows are drawn by the web driver's code, which plugs in
// through onMessage() and sendAction(); until then messages are listed as they come.

const state = {
  csrf: null,
  seq: 0,
  polling: false,
  generation: 0, // bumps on every sign-in/out so an old poll loop stops
};

const listeners = new Set();

const $ = (id) => document.getElementById(id);

async function api(method, path, body) {
  const headers = {};
  if (state.csrf) headers['X-CSRF-Token'] = state.csrf;
  const init = { method, headers, credentials: 'same-origin', cache: 'no-store' };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  let data = null;
  try {
    data = await response.json();
  } catch {
    data = null;
  }
  return { status: response.status, data };
}

function setStatus(text) {
  $('status').textContent = text;
}

function showSignIn(message = '') {
  state.csrf = null;
  state.polling = false;
  state.generation += 1;
  $('who').hidden = true;
  $('session').hidden = true;
  $('sign-in').hidden = false;
  $('sign-in-error').textContent = message;
  $('password').value = '';
  setStatus('');
  $('user').focus();
}

function showSession(user) {
  $('user-name').textContent = user;
  $('who').hidden = false;
  $('sign-in').hidden = true;
  $('session').hidden = false;
  $('messages').replaceChildren();
  $('action').focus();
  state.seq = 0;
  pollEvents(++state.generation);
}

function showMessage(message) {
  const item = document.createElement('li');
  item.textContent = JSON.stringify(message);
  $('messages').append(item);
  item.scrollIntoView({ block: 'nearest' });
}

function deliver(message) {
  if (listeners.size === 0) {
    showMessage(message);
    return;
  }
  for (const listener of listeners) listener(message);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function pollEvents(generation) {
  let failures = 0;
  while (generation === state.generation) {
    let answer;
    try {
      answer = await api('GET', `/api/events?after=${state.seq}`);
    } catch {
      failures += 1;
      setStatus('The server cannot be reached; retrying…');
      await sleep(Math.min(1000 * failures, 10000));
      continue;
    }
    if (generation !== state.generation) return;
    failures = 0;
    if (answer.status === 401) {
      showSignIn('Your session has ended. Please sign in again.');
      return;
    }
    if (answer.status !== 200 || !answer.data) {
      setStatus(`The server answered ${answer.status}; retrying…`);
      await sleep(2000);
      continue;
    }
    setStatus('');
    state.seq = answer.data.seq;
    for (const message of answer.data.messages) deliver(message);
    if (answer.data.ended) {
      showSignIn(answer.data.ended === 'closed'
        ? 'The session has closed.'
        : 'The session stopped unexpectedly. Please sign in again.');
      return;
    }
  }
}

// Sends one action to this session's worker. Resolves to true when the server took it.
export async function sendAction(action) {
  const answer = await api('POST', '/api/action', action);
  if (answer.status === 401) showSignIn('Your session has ended. Please sign in again.');
  return answer.status === 202;
}

// Registers a handler for every message from the worker; returns a function that
// removes it.
export function onMessage(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

async function signIn(event) {
  event.preventDefault();
  const user = $('user').value.trim();
  const password = $('password').value;
  $('sign-in-error').textContent = '';
  let answer;
  try {
    answer = await api('POST', '/api/login', { user, password });
  } catch {
    $('sign-in-error').textContent = 'The server cannot be reached.';
    return;
  }
  $('password').value = '';
  if (answer.status === 200) {
    state.csrf = answer.data.csrf;
    showSession(answer.data.user);
    return;
  }
  $('sign-in-error').textContent = answer.data?.error ?? `Sign-in failed (${answer.status}).`;
  $('password').focus();
}

async function signOut() {
  try {
    await api('POST', '/api/logout', {});
  } finally {
    showSignIn('You have signed out.');
  }
}

async function sendFromForm(event) {
  event.preventDefault();
  $('action-error').textContent = '';
  let action;
  try {
    action = JSON.parse($('action').value);
  } catch {
    $('action-error').textContent = 'That is not valid JSON.';
    return;
  }
  if (!(await sendAction(action))) $('action-error').textContent = 'The server did not take the action.';
}

async function start() {
  $('sign-in').addEventListener('submit', signIn);
  $('sign-out').addEventListener('click', signOut);
  $('action-form').addEventListener('submit', sendFromForm);
  try {
    const answer = await api('GET', '/api/session');
    if (answer.status === 200) {
      state.csrf = answer.data.csrf;
      showSession(answer.data.user);
      return;
    }
  } catch {
    // fall through to the sign-in form
  }
  showSignIn();
}

start();
