// What every scenario of the agent test shares: recorded checks, running the
// tools in process groups of their own, files, and the recorder that stands in
// front of the quillstead binary for each hook run.

import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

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

// The rule of a catalog standard, as its document in standards/ has it.
export function catalog_rule(id) {
  const text = read_or_empty(path.join(k_top, "standards", `${id}.md`));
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

// Files the tool calls work on: two in the area, one outside every glob.
export const k_files = {
  "db/migrations/001_init.sql": "CREATE TABLE t (a int);\n",
  "src/api/handler.py": "def handle():\n    return 1\n",
  "README.md": "# Project\n",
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
