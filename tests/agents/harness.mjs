// What every scenario of the agent test shares: recorded checks, running the
// tools in process groups of their own, files, the recorder that stands in
// front of the quillstead binary for each hook run, the repository, and the
// steps of a scenario that agent_test.mjs and more_tools.mjs take alike.

import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { start_mock_model } from "./mock_model.mjs";

export const k_here = path.dirname(fileURLToPath(import.meta.url));
export const k_top = path.resolve(k_here, "../..");
export const k_bin = path.join(k_here, "node_modules", ".bin");
export const k_tool_timeout_ms = 120_000;

// ---------------------------------------------------------------------------
// Results

const g_results = [];
let g_scenario = "";

// Names the part of the run that the following checks belong to.
export function set_scenario(title) {
  g_scenario = title;
}

export function failed_count() {
  return g_results.filter((result) => !result.passed).length;
}

export function check_count() {
  return g_results.length;
}

export function check(name, passed, detail = "") {
  g_results.push({ name: `${g_scenario}: ${name}`, passed: Boolean(passed) });
  const line = passed ? `ok - ${g_scenario}: ${name}` : `not ok - ${g_scenario}: ${name}`;
  console.log(passed || !detail ? line : `${line}\n    ${detail.replaceAll("\n", "\n    ")}`);
  return Boolean(passed);
}

export function excerpt(text, limit = 600) {
  return text.length <= limit ? text : `${text.slice(0, limit)}... (${text.length} characters)`;
}

// ---------------------------------------------------------------------------
// Processes: every child gets its own process group, so a timed-out tool is
// ended together with whatever it started.

const g_children = new Set();

// Ends every tool still running, for a run that stops early.
export function end_all_children() {
  for (const child of g_children) {
    end_process_group(child);
  }
}

export function end_process_group(child) {
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {
    // Already gone.
  }
}

export function run_tool(command, args, options) {
  return new Promise((resolve) => {
    const child = spawn(command, args, {
      ...options,
      detached: true,
      stdio: ["ignore", "pipe", "pipe"],
    });
    g_children.add(child);
    let stdout = "";
    let stderr = "";
    let timed_out = false;
    child.stdout.on("data", (chunk) => (stdout += chunk));
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const timer = setTimeout(() => {
      timed_out = true;
      end_process_group(child);
    }, k_tool_timeout_ms);
    const finish = (status, signal) => {
      clearTimeout(timer);
      g_children.delete(child);
      resolve({ status, signal, stdout, stderr, timed_out });
    };
    child.on("error", (error) => {
      stderr += `\n${error.message}`;
      finish(null, null);
    });
    // Whatever it left running in the background would hold the pipes open.
    child.on("exit", () => end_process_group(child));
    child.on("close", finish);
  });
}

export function run_quick(command, args, cwd, env) {
  // Generous: a tool's first start (Gemini CLI loads a large bundle) is slow on a busy machine.
  const result = spawnSync(command, args, { cwd, env, encoding: "utf8", timeout: 180_000 });
  return {
    status: result.status,
    stdout: result.stdout ?? "",
    stderr: (result.stderr ?? "") + (result.error ? result.error.message : ""),
  };
}

// ---------------------------------------------------------------------------
// Files

export function write(file, text, mode) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text, mode ? { mode } : undefined);
}

export function read_or_empty(file) {
  try {
    return fs.readFileSync(file, "utf8");
  } catch {
    return "";
  }
}

export function parse_json(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

// The texts of a request's messages, each a string or a list of parts with
// text: the layout of Claude Code's Messages API and of the chat APIs alike.
export function message_texts(body) {
  const texts = [];
  for (const message of body?.messages ?? []) {
    if (typeof message.content === "string") {
      texts.push(message.content);
    }
    for (const part of Array.isArray(message.content) ? message.content : []) {
      if (typeof part.text === "string") {
        texts.push(part.text);
      }
    }
  }
  return texts;
}

export function shell_quote(text) {
  return `'${text.replaceAll("'", "'\\''")}'`;
}

// A stand-in named quillstead that runs the real binary and keeps, per run, its
// arguments, working directory, input, output and exit status.
export function write_hook_recorder(run, binary) {
  write(
    path.join(run.shim_dir, "quillstead"),
    [
      "#!/bin/sh",
      `record=$(mktemp -d ${shell_quote(run.hook_log)}/run.XXXXXX) || exit 99`,
      'printf "%s\\n" "$@" > "$record/args"',
      'pwd > "$record/cwd"',
      'cat > "$record/stdin"',
      `${shell_quote(binary)} "$@" < "$record/stdin" > "$record/stdout" 2> "$record/stderr"`,
      "status=$?",
      'echo "$status" > "$record/status"',
      'cat "$record/stdout"',
      'cat "$record/stderr" >&2',
      'exit "$status"',
      "",
    ].join("\n"),
    0o755,
  );
}

export function hook_records(run) {
  return fs.readdirSync(run.hook_log).map((name) => {
    const dir = path.join(run.hook_log, name);
    return {
      args: read_or_empty(path.join(dir, "args")).split("\n").filter(Boolean),
      cwd: read_or_empty(path.join(dir, "cwd")).trim(),
      stdin: read_or_empty(path.join(dir, "stdin")),
      stdout: read_or_empty(path.join(dir, "stdout")),
      stderr: read_or_empty(path.join(dir, "stderr")),
      status: read_or_empty(path.join(dir, "status")).trim(),
    };
  });
}

// name and description from the front matter of each installed SKILL.md.
export function installed_skills(skills_dir) {
  let dirs = [];
  try {
    dirs = fs.readdirSync(skills_dir).sort();
  } catch {
    return [];
  }
  return dirs.map((dir) => {
    const text = read_or_empty(path.join(skills_dir, dir, "SKILL.md"));
    const front = text.split("\n---\n")[0];
    const field = (key) => (front.match(new RegExp(`^${key}: (.*)$`, "m")) ?? [])[1] ?? "";
    return { dir, name: field("name"), description: field("description") };
  });
}

// The suite a repository without quillstead.yaml gets, and the one `init` pins.
export const k_default_suite = "recommended@2";

// How many skills `adapters enable` installs from each built-in suite.
export const k_suite_skills = { "recommended@1": 31, "recommended@2": 37 };

// The rule of a standard of a built-in suite, as its document has it.
export function catalog_rule(id, suite = k_default_suite) {
  const text = read_or_empty(path.join(k_top, "catalog", suite, "standards", `${id}.md`));
  const match = text.match(/\n## Rule\n([\s\S]*?)(?:\n## |$)/);
  return match ? match[1].trim() : `(no rule found for ${id})`;
}

export function escape_regex(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// ---------------------------------------------------------------------------
// The repository every scenario works in, beside the built-in suite

// The team's own standard, selected by the keyword "flaky".
export const k_own_standard = {
  id: "ci-reads-red-builds",
  rule: "Read a red CI build before rerunning it; never add automatic retries to a job.",
};

// The repository's standard for one area, selected by its path glob alone.
export const k_area_standard = {
  id: "migrations-are-append-only",
  glob: "db/migrations/**",
  rule: "Never edit a migration that has run; add a new one.",
};
export const k_area_line = `- ${k_area_standard.id}: ${k_area_standard.rule}`;

// The prompt of every scenario: "flaky" selects the catalog's flaky-test
// standard and the repository's own.
export const k_prompt =
  "Our CI has a flaky test that fails intermittently. How should we deal with it? " +
  "Answer in one sentence.";

// The file that the tool's write call creates in the area.
export const k_new_migration = { file: "db/migrations/002_more.sql", text: "ALTER TABLE t ADD c int;\n" };

// A source file outside every glob of the repository and of the catalog (whose
// paths cover documentation, so a README would not do).
export const k_outside_file = "src/api/handler.py";

// Files the tool calls work on: one in the area, one outside every glob.
export const k_files = {
  "db/migrations/001_init.sql": "CREATE TABLE t (a int);\n",
  [k_outside_file]: "def handle():\n    return 1\n",
};

// Writes the two standards and the files into the project.
export function write_repository_files(project) {
  write(
    path.join(project, "docs/quillstead", `${k_own_standard.id}.md`),
    `---\nid: ${k_own_standard.id}\ntitle: CI Reads Red Builds\nkeywords: [flaky]\n---\n\n` +
      `## Rule\n\n${k_own_standard.rule}\n`,
  );
  write(
    path.join(project, "docs/quillstead", `${k_area_standard.id}.md`),
    `---\nid: ${k_area_standard.id}\ntitle: Migrations Are Append Only\n` +
      `paths: ["${k_area_standard.glob}"]\n---\n\n## Rule\n\n${k_area_standard.rule}\n`,
  );
  for (const [file, text] of Object.entries(k_files)) {
    write(path.join(project, file), text);
  }
}

// ---------------------------------------------------------------------------
// A scenario's steps

// The folders of one scenario under root/name: the project (the tool starts in
// its subfolder `subdir`), a HOME and a TMPDIR of its own, the folder of the
// hook recorder and the recorder's log.
export function make_run(root, name, subdir = "") {
  const base = path.join(root, name);
  const run = {
    base,
    project: path.join(base, "project"),
    home: path.join(base, "home"),
    tmp: path.join(base, "tmp"),
    shim_dir: path.join(base, "bin"),
    hook_log: path.join(base, "hook-runs"),
  };
  for (const dir of [run.project, run.home, run.tmp, run.shim_dir, run.hook_log]) {
    fs.mkdirSync(dir, { recursive: true });
  }
  run.cwd = path.join(run.project, subdir);
  fs.mkdirSync(run.cwd, { recursive: true });
  return run;
}

// A clean environment: nothing of the caller's model or tool settings leaks in.
export function base_env(run, binary) {
  const path_dirs = [run.shim_dir, path.dirname(binary), path.dirname(process.execPath)];
  return {
    PATH: [...path_dirs, "/usr/local/bin", "/usr/bin", "/bin"].join(":"),
    HOME: run.home,
    TMPDIR: run.tmp,
    LANG: "C.UTF-8",
  };
}

// One turn of a tool against the mock model, which first asks for `calls`.
// `tool` is the tool's row: its command for a prompt, its environment, what it
// needs set up once the mock's port is known, and the problems it reported.
// The turn must end with the mock's answer and no problem; returns every
// request the mock received.
export async function run_turn(run, name, tool, binary, calls, env = {}, prompt = k_prompt) {
  const mock = await start_mock_model(calls);
  try {
    tool.prepare?.(run, mock.port);
    const [command, args] = tool.command(prompt);
    const tool_env = { ...base_env(run, binary), ...env, ...tool.env(run, mock.port) };
    const started = Date.now();
    const result = await run_tool(command, args, { cwd: run.cwd, env: tool_env });
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    console.log(`#   ${name} took ${seconds} s`);
    const output = `stdout: ${excerpt(result.stdout)}\nstderr: ${excerpt(result.stderr, 3000)}`;
    check(
      `${name} finished its turn within ${k_tool_timeout_ms / 1000} s`,
      !result.timed_out && result.status === 0 && result.stdout.includes("Quarantine it"),
      `${result.timed_out ? "timed out" : `exit status ${result.status}, signal ${result.signal}`}\n${output}`,
    );
    const problems = tool.problems(result.stderr, run);
    check(`${name} reported no error (no skill rejected)`, problems.length === 0, problems.join("\n"));
    fs.writeFileSync(path.join(run.base, "requests.json"), JSON.stringify(mock.requests, null, 1));
    return mock.requests;
  } finally {
    await mock.close();
  }
}

// The prompt's answer offers the catalog's flaky-test standard and the repository's own.
export function check_prompt_standards(prompt, suite = k_default_suite) {
  const flaky = `- flaky-test-is-signal: ${catalog_rule("flaky-test-is-signal", suite)}`;
  check("the flaky-test standard is offered for the prompt", prompt.includes(flaky), excerpt(prompt));
  check(
    "the repository's own standard is offered for the prompt",
    prompt.includes(`- ${k_own_standard.id}: ${k_own_standard.rule}`),
    excerpt(prompt),
  );
}

// With the session index on (as `init` sets it), the session start also lists
// the standards it does not give in full, by title, the repository's own among them.
export function check_session_index(session_start) {
  check(
    "session start lists the other standards, the repository's own among them",
    session_start.includes("\n\nOther project standard(s) — to read one, run `quillstead show <id>`:\n") &&
      [
        `- ${k_area_standard.id}: Migrations Are Append Only`,
        "- flaky-test-is-signal: A Flaky Test Is a Signal",
      ].every((line) => session_start.split("\n").includes(line)),
    excerpt(session_start, 4000),
  );
}

export function check_session_state(run, session_id) {
  const file = path.join(run.tmp, "quillstead", "sessions", `${session_id}.json`);
  const state = parse_json(read_or_empty(file));
  check(
    "the session's state counts one prompt and records the flaky-test standard",
    state?.prompt_count === 1 && state?.last_injected_at?.["flaky-test-is-signal"] === 1,
    `${file}: ${read_or_empty(file)}`,
  );
}

// The tool results a request carries so far, in whichever API it uses: Claude
// Code's tool_result blocks, Codex's call outputs, Gemini's function responses
// or chat completions' tool messages.
export function tool_results(body) {
  let count = 0;
  for (const message of body?.messages ?? []) {
    for (const block of Array.isArray(message.content) ? message.content : []) {
      count += block.type === "tool_result" ? 1 : 0;
    }
  }
  const outputs = new Set(["function_call_output", "custom_tool_call_output"]);
  count += (body?.input ?? []).filter((item) => outputs.has(item.type)).length;
  const parts = (body?.contents ?? []).flatMap((content) => content.parts ?? []);
  count += parts.filter((part) => part.functionResponse).length;
  return count + (body?.messages ?? []).filter((message) => message.role === "tool").length;
}

// The end of a turn of `call_count` file tool calls: its last request names
// the area's standard exactly once in `text_of(body)`, and the tool really
// wrote the new migration.
export function check_turn_end(run, turn, call_count, text_of) {
  const last = turn.filter((request) => tool_results(request.body) === call_count).at(-1);
  const mentions = last ? text_of(last.body).split(k_area_line).length - 1 : 0;
  check(
    "the last request of the turn names the area's standard exactly once",
    mentions === 1,
    `${mentions} mentions in ${last ? "the last request" : "no request with every tool result"}`,
  );
  check(
    "the tool really wrote the new migration",
    read_or_empty(path.join(run.project, k_new_migration.file)) === k_new_migration.text,
  );
}

// The tools' versions pinned in package.json: their hook input, answer shapes
// and request layouts are what these tests were written against.
export function pinned_versions() {
  return parse_json(read_or_empty(path.join(k_here, "package.json")))?.dependencies ?? {};
}
