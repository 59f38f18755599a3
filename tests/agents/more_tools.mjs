// The agent test for Gemini CLI, GitHub Copilot CLI and Qwen Code. Each runs
// offline against the mock model in a repository wired by `adapters enable`,
// with its folder trusted the way a user trusts it, and the test checks what
// each hook read and answered and what reached the model request. The mock
// asks for file tool calls first, so the tool-use hook runs and its standard
// for the files' area must reach the next request, once. A last scenario
// enables every adapter and runs Copilot, which also runs Claude Code's hook
// entries: each standard must still reach its model once.

import fs from "node:fs";
import path from "node:path";

import {
  base_env, check, check_prompt_standards, check_session_index, check_session_state, check_turn_end, excerpt,
  hook_records, installed_skills, k_area_line, k_bin, k_default_suite, k_here, k_new_migration, k_outside_file,
  k_prompt, k_suite_skills, make_run, message_texts, parse_json, pinned_versions, read_or_empty, run_quick,
  run_turn, set_scenario, tool_results, write, write_hook_recorder, write_repository_files,
} from "./harness.mjs";

// The event options of `adapter-hook`, in the order the tools fire them.
const k_event_options = ["session-start", "user-prompt-submit"];

// Every scenario here works in a repository set up by `init`.
const k_skill_count = k_suite_skills[k_default_suite];

// These three tools run with TERM=dumb, and so do the commands that wire their repositories.
const k_terminal = { TERM: "dumb" };

// Several file tool calls in the area, then a read outside it, with the
// tool's own names: a read, an edit (with any further input the tool's edit
// requires) and a write of a new file.
function file_tool_calls(names, at) {
  return [
    { name: names.read, input: { file_path: at("db/migrations/001_init.sql") } },
    {
      name: names.edit,
      input: {
        file_path: at("db/migrations/001_init.sql"), old_string: "(a int)", new_string: "(a int, b int)",
        ...names.edit_extra,
      },
    },
    { name: names.write, input: { file_path: at(k_new_migration.file), content: k_new_migration.text } },
    { name: names.read, input: { file_path: at(k_outside_file) } },
  ];
}

// Copilot CLI with this model offers view and apply_patch (the patch text is
// the call's whole input); with others, view, create and edit.
function copilot_calls(run) {
  const at = (file) => path.join(run.project, file);
  const patch = [
    "*** Begin Patch",
    `*** Update File: ${k_outside_file}`, "@@", " def handle():", "-    return 1", "+    return 2",
    `*** Add File: ${k_new_migration.file}`, `+${k_new_migration.text.trimEnd()}`,
    "*** End Patch", "",
  ].join("\n");
  return [
    { name: "view", input: { path: at("db/migrations/001_init.sql") } },
    { name: "apply_patch", input: patch },
    { name: "view", input: { path: at(k_outside_file) } },
  ];
}

// ---------------------------------------------------------------------------
// What each tool put into its model request, as a list of texts

function gemini_texts(body) {
  const texts = [];
  const parts_of = (content) => (content?.parts ?? []).map((part) => part.text).filter(Boolean);
  texts.push(...parts_of(body?.systemInstruction));
  for (const content of body?.contents ?? []) {
    texts.push(...parts_of(content));
  }
  return texts;
}

// Gemini CLI and Qwen Code write "<" and ">" of a hook's context as entities.
function as_entities(text) {
  return text.replaceAll("<", "&lt;").replaceAll(">", "&gt;");
}

function includes_any(texts, wanted) {
  return texts.some((text) => text.includes(wanted));
}

// How many times `wanted` occurs in all the texts together.
function occurrences(texts, wanted) {
  return texts.join("\n\u0000\n").split(wanted).length - 1;
}

const k_tools = {
  "gemini-cli": {
    title: "Gemini CLI",
    hook_file: ".gemini/settings.json",
    // It skips "//" and "/* */" comments in its settings.
    comments: true,
    event_keys: { "session-start": "SessionStart", "user-prompt-submit": "BeforeAgent" },
    // Its before-tool event drops added context; its after-tool event passes it on.
    tool_use: { key: "AfterTool", matcher: "^(read_file|write_file|replace)$" },
    // Paths as the model writes them, here relative to the project.
    tool_calls: () =>
      file_tool_calls(
        { read: "read_file", edit: "replace", write: "write_file", edit_extra: { instruction: "Add a column." } },
        (file) => file,
      ),
    // The context is appended to the call's result.
    tool_context_arrived: (body, context) =>
      JSON.stringify(body).includes(JSON.stringify(`\n\n<hook_context>${as_entities(context)}</hook_context>`).slice(1, -1)),
    command: (prompt) => [path.join(k_bin, "gemini"), ["-p", prompt, "--approval-mode", "yolo"]],
    env: (run, port) => ({ GEMINI_API_KEY: "dummy", GOOGLE_GEMINI_BASE_URL: `http://127.0.0.1:${port}` }),
    // The API key as the way in (the base URL alone picks a gateway mode that
    // -p refuses), no update checks, and the project folder trusted.
    prepare: (run) => {
      write(
        path.join(run.home, ".gemini", "settings.json"),
        JSON.stringify({
          security: { auth: { selectedType: "gemini-api-key" } },
          general: { enableAutoUpdate: false, enableAutoUpdateNotification: false },
          privacy: { usageStatisticsEnabled: false },
          telemetry: { enabled: false },
        }),
      );
      write(
        path.join(run.home, ".gemini", "trustedFolders.json"),
        JSON.stringify({ [run.project]: "TRUST_FOLDER" }),
      );
    },
    is_turn: (request) => /:streamGenerateContent$/.test(request.url.split("?")[0]),
    texts: gemini_texts,
    answer_context: (answer) => answer?.hookSpecificOutput?.additionalContext,
    context_arrived: (texts, _option, context) =>
      includes_any(texts, `<hook_context>${as_entities(context)}</hook_context>`),
    skill_listed: (texts, skill) =>
      includes_any(texts, `<name>${skill.name}</name>`) &&
      includes_any(texts, `<description>${as_entities(skill.description)}</description>`),
    skill_marker: (skill) => `<name>${skill.name}</name>`,
    session_id: (input) => input.session_id,
    // Harmless notices about the terminal, colours and grep; anything else counts.
    problems: (stderr) =>
      stderr.split("\n").filter((line) => /error|invalid|skipping|discarding|failed/i.test(line)),
  },
  "copilot-cli": {
    title: "GitHub Copilot CLI",
    hook_file: ".github/hooks/quillstead.json",
    event_keys: { "session-start": "sessionStart", "user-prompt-submit": "userPromptSubmitted" },
    tool_use: { key: "preToolUse", matcher: "view|create|edit|apply_patch" },
    tool_calls: copilot_calls,
    // A user message of its own after the call's result.
    tool_context_arrived: (body, context) =>
      message_texts(body).includes(`Additional context from preToolUse hook:\n${context}`),
    command: (prompt) => [path.join(k_bin, "copilot"), ["-p", prompt, "--allow-all-tools"]],
    env: (run, port) => ({
      COPILOT_PROVIDER_BASE_URL: `http://127.0.0.1:${port}/v1`,
      COPILOT_PROVIDER_API_KEY: "dummy",
      COPILOT_MODEL: "gpt-5.4",
      COPILOT_OFFLINE: "true",
      COPILOT_AUTO_UPDATE: "false",
      // The JS behind the binary is unpacked once per test run, not per HOME.
      COPILOT_PKG_CACHE_HOME: run.copilot_cache,
    }),
    // Repository hooks run only in a folder the user trusts; without it they
    // are skipped without a word.
    prepare: (run) =>
      write(
        path.join(run.home, ".copilot", "config.json"),
        JSON.stringify({ trustedFolders: [run.project] }),
      ),
    is_turn: (request) => request.url.split("?")[0] === "/v1/chat/completions",
    texts: message_texts,
    answer_context: (answer) =>
      answer && Object.keys(answer).join() === "additionalContext" ? answer.additionalContext : undefined,
    // The session's start as a message of its own, the prompt's answer as a reminder after the prompt.
    context_arrived: (texts, option, context) =>
      option === "session-start"
        ? texts.includes(context)
        : includes_any(texts, `<system_reminder>\n${context}\n</system_reminder>`),
    skill_listed: (texts, skill) => includes_any(texts, `<name>${skill.name}</name>`),
    skill_marker: (skill) => `<name>${skill.name}</name>`,
    session_id: (input) => input.sessionId,
    // Copilot writes its problems, a skill it cannot load included, only to its logs.
    problems: (_stderr, run) => copilot_log_errors(run),
  },
  "qwen-code": {
    title: "Qwen Code",
    hook_file: ".qwen/settings.json",
    comments: true,
    event_keys: { "session-start": "SessionStart", "user-prompt-submit": "UserPromptSubmit" },
    // Like Gemini CLI, it passes on only what its after-tool event adds.
    tool_use: { key: "PostToolUse", matcher: "^(read_file|write_file|edit)$" },
    tool_calls: (run) =>
      file_tool_calls({ read: "read_file", edit: "edit", write: "write_file" }, (file) => path.join(run.project, file)),
    // Appended to the call's result in the tool message.
    tool_context_arrived: (body, context) =>
      (body?.messages ?? []).some(
        (message) => message.role === "tool" && JSON.stringify(message.content).includes(JSON.stringify(`\n\n${as_entities(context)}`).slice(1, -1)),
      ),
    command: (prompt) => [path.join(k_bin, "qwen"), ["-p", prompt, "--approval-mode", "yolo"]],
    env: (run, port) => ({
      OPENAI_API_KEY: "dummy",
      OPENAI_BASE_URL: `http://127.0.0.1:${port}/v1`,
      OPENAI_MODEL: "qwen3-coder-plus",
      // Its notice that tool calls run unasked in a headless yolo run.
      QWEN_CODE_SUPPRESS_YOLO_WARNING: "1",
    }),
    // Folder trust is off by default; a user who turns it on trusts the project.
    prepare: (run) => {
      write(
        path.join(run.home, ".qwen", "settings.json"),
        JSON.stringify({ security: { folderTrust: { enabled: true } } }),
      );
      write(
        path.join(run.home, ".qwen", "trustedFolders.json"),
        JSON.stringify({ [run.project]: "TRUST_FOLDER" }),
      );
    },
    is_turn: (request) => request.url.split("?")[0] === "/v1/chat/completions",
    texts: message_texts,
    answer_context: (answer) => answer?.hookSpecificOutput?.additionalContext,
    context_arrived: (texts, option, context) =>
      option === "session-start"
        ? includes_any(texts, `SessionStart additional context:\n${as_entities(context)}\n</qwen:session-start-context>`)
        : includes_any(
            texts,
            `<qwen:user-prompt-submit-context>\n${as_entities(context)}\n</qwen:user-prompt-submit-context>`,
          ),
    skill_listed: (texts, skill) => includes_any(texts, `<name>\n${skill.name}\n</name>`),
    skill_marker: (skill) => `<name>\n${skill.name}\n</name>`,
    session_id: (input) => input.session_id,
    // Only a notice that its bundled ripgrep cannot run is expected.
    problems: (stderr) =>
      stderr.split("\n").filter((line) => line.trim() !== "" && !/^Ripgrep not available/.test(line)),
  },
};

function copilot_log_errors(run) {
  const logs = path.join(run.home, ".copilot", "logs");
  let names = [];
  try {
    names = fs.readdirSync(logs);
  } catch {
    return [];
  }
  return names.flatMap((name) =>
    read_or_empty(path.join(logs, name)).split("\n").filter((line) => line.includes("[ERROR]")),
  );
}

// ---------------------------------------------------------------------------
// One scenario: a fresh repository, its adapters enabled, and one prompt.

function make_tool_run(root, name, copilot_cache) {
  const run = make_run(root, name);
  run.copilot_cache = copilot_cache;
  return run;
}

function tool_env(run, binary) {
  return { ...base_env(run, binary), ...k_terminal };
}

// The commands of a tool's hook file: in Copilot's own layout (version 1, flat
// "bash" handlers), or in Claude Code's groups for the others. With a matcher,
// only the handlers it applies to count.
function wired_commands(document, event_key, name, matcher) {
  const entries = document?.hooks?.[event_key] ?? [];
  if (name === "copilot-cli") {
    const flat = document?.version === 1 ? entries : [];
    return flat
      .filter((handler) => handler.matcher === matcher)
      .map((handler) => handler.type === "command" && handler.bash);
  }
  const handlers = entries.filter((entry) => entry.matcher === matcher).flatMap((entry) => entry.hooks ?? []);
  return handlers.map((handler) => handler.type === "command" && handler.command);
}

function wire_repository(run, tools, binary) {
  const env = tool_env(run, binary);
  const git = run_quick("git", ["init", "-q"], run.project, env);
  const init = run_quick(binary, ["init"], run.project, env);
  if (!check("the project is a git repository with quillstead set up", git.status === 0 && init.status === 0,
    git.stderr + init.stdout + init.stderr)) {
    return false;
  }
  let enabled = true;
  for (const name of tools) {
    const tool = k_tools[name] ?? { hook_file: "" };
    const enable = run_quick(binary, ["adapters", "enable", name], run.project, env);
    enabled = enabled && enable.status === 0;
    const hook_file = path.join(run.project, tool.hook_file);
    const first = tools[0] === name || tool.event_keys === undefined;
    if (!k_tools[name]) {
      check(`adapters enable ${name} succeeds`, enable.status === 0, enable.stdout + enable.stderr);
      continue;
    }
    check(
      `adapters enable ${name} reports its hook file and the skills`,
      enable.status === 0 &&
        enable.stdout.startsWith(`quillstead adapters enable ${name}: quillstead.yaml updated, ${hook_file} updated, `) &&
        (first ? enable.stdout.endsWith(`, ${k_skill_count} skill(s) installed\n`) : true),
      `status ${enable.status}\n${enable.stdout}${enable.stderr}`,
    );
    const document = parse_json(read_or_empty(hook_file));
    for (const option of k_event_options) {
      const command = `quillstead adapter-hook ${name} --event ${option}`;
      check(
        `${tool.hook_file} runs "${command}" for ${tool.event_keys[option]}`,
        wired_commands(document, tool.event_keys[option], name).includes(command),
        excerpt(read_or_empty(hook_file)),
      );
    }
    const tool_use = `quillstead adapter-hook ${name} --event pre-tool-use`;
    check(
      `${tool.hook_file} runs "${tool_use}" for ${tool.tool_use.key} with matcher ${tool.tool_use.matcher}`,
      wired_commands(document, tool.tool_use.key, name, tool.tool_use.matcher).includes(tool_use),
      excerpt(read_or_empty(hook_file)),
    );
  }
  write_repository_files(run.project);
  const checked = run_quick(binary, ["check"], run.project, env);
  check("the repository passes check", checked.status === 0, checked.stdout + checked.stderr);
  return enabled;
}

// Each of the tool's hooks ran once, exited 0 silently and answered in the
// tool's shape; returns the answers' contexts by event option.
function check_hook_runs(run, name, prompt) {
  const tool = k_tools[name];
  const contexts = {};
  let session_id;
  for (const option of k_event_options) {
    const args = `adapter-hook ${name} --event ${option}`;
    const all = hook_records(run).filter((record) => record.args.join(" ") === args);
    // Qwen Code sends its prompt event again, with an empty prompt, after each
    // tool call's result: steps of the turn, answered with nothing.
    const step = (record) => option === "user-prompt-submit" && parse_json(record.stdin)?.prompt === "";
    const steps = all.filter(step);
    if (steps.length > 0) {
      check(
        `the ${steps.length} empty-prompt steps of the turn were answered with nothing`,
        steps.every((record) => record.status === "0" && record.stdout === "" && record.stderr === ""),
        steps.map((record) => `status ${record.status}: ${excerpt(record.stdout)}${record.stderr}`).join("\n"),
      );
    }
    const runs = all.filter((record) => !step(record));
    if (!check(`the ${option} hook ran once`, runs.length === 1, `${runs.length} runs`)) {
      continue;
    }
    const [record] = runs;
    const input = parse_json(record.stdin) ?? {};
    session_id = tool.session_id(input);
    check(
      `the ${option} hook got the tool's event in the project folder`,
      record.cwd === run.project &&
        typeof session_id === "string" &&
        (option === "session-start" || (input.prompt ?? "").endsWith(prompt)),
      `cwd ${record.cwd}\ninput ${excerpt(record.stdin)}`,
    );
    check(
      `the ${option} hook exited 0 silently on standard error`,
      record.status === "0" && record.stderr === "",
      `status ${record.status}, stderr ${excerpt(record.stderr)}`,
    );
    const context = tool.answer_context(parse_json(record.stdout));
    if (
      check(
        `the ${option} hook answered one line in the tool's shape`,
        record.stdout.indexOf("\n") === record.stdout.length - 1 &&
          typeof context === "string" &&
          context.length > 0,
        excerpt(record.stdout),
      )
    ) {
      contexts[option] = context;
    }
  }
  return { contexts, session_id };
}

function check_prompt_context(contexts) {
  const prompt = contexts["user-prompt-submit"] ?? "";
  check_prompt_standards(prompt);
  const start = contexts["session-start"] ?? "";
  check(
    "session start offers the must-read standards, and the prompt's answer does not repeat them",
    start.startsWith("Relevant project standard(s):\n- ") &&
      standard_lines(start).every((line) => !prompt.includes(line)),
    `${excerpt(start)}\n---\n${excerpt(prompt)}`,
  );
  check_session_index(start);
}

function standard_lines(context) {
  return context.split("\n").filter((line) => line.startsWith("- "));
}

// The turn's request: the one that carries the prompt (Qwen's later memory
// pass carries it too).
function turn_request(requests, tool, prompt) {
  const urls = requests.map((request) => `${request.method} ${request.url}`).join(", ");
  console.log(`#   the mock model received ${urls || "nothing"}`);
  return requests.find(
    (request) => request.method === "POST" && tool.is_turn(request) && JSON.stringify(request.body).includes(prompt),
  );
}

function check_model_request(run, name, request, contexts) {
  const tool = k_tools[name];
  if (!check("the mock model got the prompt", request !== undefined)) {
    return;
  }
  const texts = tool.texts(request.body);
  for (const option of k_event_options) {
    const context = contexts[option];
    check(
      `the request carries the ${option} context as the hook printed it`,
      context !== undefined && tool.context_arrived(texts, option, context),
      context === undefined ? "no context from the hook" : excerpt(context),
    );
  }
  const skills = installed_skills(path.join(run.project, ".agents/skills"));
  check(
    `${k_skill_count} skills are installed in .agents/skills`,
    skills.length === k_skill_count,
    `${skills.length}`,
  );
  const missing = skills.filter((skill) => !tool.skill_listed(texts, skill));
  check(
    "the request lists every installed skill",
    skills.length > 0 && missing.length === 0,
    `not listed: ${missing.map((skill) => skill.dir).join(", ")}\n${excerpt(texts.join("\n---\n"), 3000)}`,
  );
  return texts;
}

// `calls` are the file tool calls the mock model asks for before its answer.
// The tool-use hook: it ran for every file tool call, and only the first call,
// in the area, got an answer; that answer reaches the request right after the
// call; the last request of the turn names the area's standard exactly once;
// the file outside every glob added nothing.
function check_tool_use(run, name, requests, calls) {
  const tool = k_tools[name];
  const args = `adapter-hook ${name} --event pre-tool-use`;
  const runs = hook_records(run).filter((record) => record.args.join(" ") === args);
  check(
    `the pre-tool-use hook ran once for each of the ${calls.length} file tool calls`,
    runs.length === calls.length,
    `${runs.length} runs`,
  );
  check(
    "the pre-tool-use hook exited 0 silently on standard error each time",
    runs.length > 0 && runs.every((record) => record.status === "0" && record.stderr === ""),
    runs.map((record) => `status ${record.status}, stderr ${excerpt(record.stderr)}`).join("\n"),
  );
  const answered = runs.filter((record) => record.stdout !== "");
  const context = answered.length === 1 ? tool.answer_context(parse_json(answered[0].stdout)) : undefined;
  const event_name = parse_json(answered[0]?.stdout ?? "")?.hookSpecificOutput?.hookEventName;
  check(
    `only one call got an answer: one line in the tool's shape${name === "copilot-cli" ? "" : `, naming ${tool.tool_use.key}`}, with the area's standard`,
    typeof context === "string" &&
      context.includes(k_area_line) &&
      answered[0].stdout.indexOf("\n") === answered[0].stdout.length - 1 &&
      (name === "copilot-cli" || event_name === tool.tool_use.key),
    answered.map((record) => `${excerpt(record.stdin, 300)}\n=> ${excerpt(record.stdout)}`).join("\n"),
  );
  const turn = requests.filter((request) => request.method === "POST" && tool.is_turn(request));
  const after_first = turn.find((request) => tool_results(request.body) === 1);
  check(
    "the request after the first call carries the tool-use context as the hook printed it",
    after_first !== undefined && context !== undefined && tool.tool_context_arrived(after_first.body, context),
    after_first ? excerpt(JSON.stringify(after_first.body).slice(-2500), 2500) : "no such request",
  );
  check_turn_end(run, turn, calls.length, (body) => JSON.stringify(body));
}

// One turn of the tool; returns every request and the one that carries the prompt.
async function run_prompt_turn(run, name, binary, calls) {
  const requests = await run_turn(run, name, k_tools[name], binary, calls, k_terminal);
  return { request: turn_request(requests, k_tools[name], k_prompt), requests };
}

async function run_tool_scenario(root, name, binary, copilot_cache) {
  set_scenario(k_tools[name].title);
  const run = make_tool_run(root, name, copilot_cache);
  write_hook_recorder(run, binary);
  if (!wire_repository(run, [name], binary)) {
    return;
  }
  const hook_file = path.join(run.project, k_tools[name].hook_file);
  // A team's comment in the file: the tool must still run the hooks, and
  // quillstead must still find its entries there after the turn.
  const comment = "// Wired by quillstead adapters enable.";
  if (k_tools[name].comments) {
    write(hook_file, `${comment}\n${read_or_empty(hook_file)}`);
  }
  const calls = k_tools[name].tool_calls(run);
  const { request, requests } = await run_prompt_turn(run, name, binary, calls);
  const { contexts, session_id } = check_hook_runs(run, name, k_prompt);
  check_prompt_context(contexts);
  check_session_state(run, session_id);
  check_model_request(run, name, request, contexts);
  check_tool_use(run, name, requests, calls);
  // A rerun finds the entries, whatever the tool wrote into its file meanwhile.
  const written = read_or_empty(hook_file);
  const again = run_quick(binary, ["adapters", "enable", name], run.project, tool_env(run, binary));
  check(
    "a rerun of adapters enable after the turn changes nothing",
    again.status === 0 &&
      again.stdout ===
        `quillstead adapters enable ${name}: quillstead.yaml already configured, ` +
          `${hook_file} already configured, 0 skill(s) installed\n` &&
      read_or_empty(hook_file) === written,
    `${again.stdout}${again.stderr}\n${excerpt(written)}`,
  );
  if (k_tools[name].comments) {
    check(`the comment in ${k_tools[name].hook_file} is still there`, written.includes(comment), excerpt(written));
  }
}

// Copilot runs Claude Code's entries in .claude/settings.json too, and reads
// .claude/skills beside .agents/skills. With every adapter enabled, each
// standard and each skill still reaches its model once.
async function run_every_adapter_scenario(root, binary, copilot_cache) {
  set_scenario("GitHub Copilot CLI with every adapter enabled");
  const run = make_tool_run(root, "every-adapter", copilot_cache);
  write_hook_recorder(run, binary);
  const all = ["claude-code", "codex", "gemini-cli", "copilot-cli", "qwen-code"];
  if (!wire_repository(run, all, binary)) {
    return;
  }
  const calls = copilot_calls(run);
  const { request, requests } = await run_prompt_turn(run, "copilot-cli", binary, calls);
  const { contexts } = check_hook_runs(run, "copilot-cli", k_prompt);
  check_tool_use(run, "copilot-cli", requests, calls);
  const claude_tool_use = hook_records(run).filter(
    (record) => record.args.join(" ") === "adapter-hook claude-code --event pre-tool-use",
  );
  console.log(`#   Copilot ran Claude Code's pre-tool-use entry ${claude_tool_use.length} time(s)`);
  check(
    "Claude Code's pre-tool-use entry, if Copilot runs it, answers nothing",
    claude_tool_use.every((record) => record.status === "0" && record.stdout === "" && record.stderr === ""),
    claude_tool_use.map((record) => `status ${record.status}: ${excerpt(record.stdout)}`).join("\n"),
  );
  for (const option of k_event_options) {
    const runs = hook_records(run).filter(
      (record) => record.args.join(" ") === `adapter-hook claude-code --event ${option}`,
    );
    check(
      `Claude Code's ${option} hook ran once under Copilot and answered nothing`,
      runs.length === 1 && runs[0].status === "0" && runs[0].stdout === "" && runs[0].stderr === "",
      runs.map((record) => `status ${record.status}: ${excerpt(record.stdout)}${record.stderr}`).join("\n") ||
        "no run",
    );
  }
  const texts = check_model_request(run, "copilot-cli", request, contexts) ?? [];
  for (const option of k_event_options) {
    const lines = standard_lines(contexts[option] ?? "");
    const repeated = lines.filter((line) => occurrences(texts, line) !== 1);
    check(
      `each standard of the ${option} answer reaches the model once`,
      lines.length > 0 && repeated.length === 0,
      `not once: ${repeated.join("\n")}`,
    );
  }
  const skills = installed_skills(path.join(run.project, ".agents/skills"));
  const twice = skills.filter((skill) => occurrences(texts, k_tools["copilot-cli"].skill_marker(skill)) !== 1);
  check(
    "each skill is listed once, though .claude/skills holds them too",
    skills.length === k_skill_count && twice.length === 0,
    `not once: ${twice.map((skill) => skill.dir).join(", ")}`,
  );
  // Each session's record sits beside the lock its runs take in turn, and the
  // folder keeps the hidden stamp of its daily clean-up.
  const session_files = fs
    .readdirSync(path.join(run.tmp, "quillstead", "sessions"))
    .filter((file) => file.endsWith(".json") && !file.startsWith("."));
  const state = parse_json(read_or_empty(path.join(run.tmp, "quillstead", "sessions", session_files[0] ?? "-")));
  check(
    "one session's state, counting one prompt: Claude Code's runs recorded nothing",
    session_files.length === 1 && state?.prompt_count === 1,
    `${session_files.join(", ")}: ${JSON.stringify(state)}`,
  );
}

function check_versions(root, copilot_cache) {
  set_scenario("Setup");
  const pins = pinned_versions();
  const home = path.join(root, "more-version-home");
  fs.mkdirSync(home);
  const env = {
    PATH: `${path.dirname(process.execPath)}:/usr/bin:/bin`, HOME: home, TMPDIR: home,
    COPILOT_PKG_CACHE_HOME: copilot_cache, COPILOT_OFFLINE: "true", COPILOT_AUTO_UPDATE: "false",
  };
  const version = (command) => run_quick(path.join(k_bin, command), ["--version"], k_here, env).stdout;
  const gemini = version("gemini").trim();
  const copilot = version("copilot").split("\n")[0];
  const qwen = version("qwen").trim();
  console.log(`agents: Gemini CLI ${gemini}; ${copilot}; Qwen Code ${qwen}`);
  check("Gemini CLI is the pinned version", gemini === pins["@google/gemini-cli"], gemini);
  check("Copilot CLI is the pinned version", copilot === `GitHub Copilot CLI ${pins["@github/copilot"]}.`, copilot);
  check("Qwen Code is the pinned version", qwen === pins["@qwen-code/qwen-code"], qwen);
}

// Runs every scenario of this file; `only` limits them to the named tools.
export async function run_more_tools(root, binary, only) {
  const copilot_cache = path.join(root, "copilot-pkg-cache");
  check_versions(root, copilot_cache);
  for (const name of Object.keys(k_tools)) {
    if (!only || only.includes(name)) {
      await run_tool_scenario(root, name, binary, copilot_cache);
    }
  }
  if (!only || only.includes("every-adapter")) {
    await run_every_adapter_scenario(root, binary, copilot_cache);
  }
}
