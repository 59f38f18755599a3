// Runs the real Claude Code and Codex, fully offline, in repositories wired up
// by quillstead (Gemini CLI, GitHub Copilot CLI and Qwen Code: more_tools.mjs),
// and checks that the standards and skills quillstead offers reach the model
// request unchanged: for the prompt, and for the files of the tool calls that
// the mock model asks for. The model API is the local mock in
// mock_model.mjs; every hook run goes through a small recorder placed in front
// of the quillstead binary on PATH, so the test knows exactly what each hook
// read, printed and returned.
//
// Usage: node agent_test.mjs QUILLSTEAD_BINARY [--keep] [--only=TOOL,...]
// --keep leaves the temporary folder in place for a look after a failure;
// --only runs the scenarios of the named tools alone ("every-adapter" names
// the scenario with every adapter enabled).

import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import {
  base_env, catalog_rule, check, check_count, check_prompt_standards, check_session_index, check_session_state,
  check_turn_end, end_all_children, escape_regex, excerpt, failed_count, hook_records, installed_skills,
  k_area_line, k_bin, k_default_suite, k_here, k_outside_file, k_prompt, k_suite_skills, make_run, message_texts,
  parse_json, pinned_versions, read_or_empty, run_quick, run_turn, set_scenario, tool_results, write,
  write_hook_recorder, write_repository_files,
} from "./harness.mjs";
import { run_more_tools } from "./more_tools.mjs";

const k_whole_run_timeout_ms = 15 * 60_000;
// Both tools drop a longer additionalContext (or cut it to a preview).
const k_context_limit = 10_000;
const k_events = [
  { option: "session-start", name: "SessionStart" },
  { option: "user-prompt-submit", name: "UserPromptSubmit" },
];

// Several calls in the area, then one outside it. Paths are as the model
// writes them: Claude Code's absolute, Codex's relative to where it started.
function claude_calls(run) {
  const at = (file) => path.join(run.project, file);
  return [
    { name: "Read", input: { file_path: at("db/migrations/001_init.sql") } },
    {
      name: "Edit",
      input: {
        file_path: at("db/migrations/001_init.sql"),
        old_string: "(a int)",
        new_string: "(a int, b int)",
      },
    },
    {
      name: "Write",
      input: { file_path: at("db/migrations/002_more.sql"), content: "ALTER TABLE t ADD c int;\n" },
    },
    { name: "Read", input: { file_path: at(k_outside_file) } },
  ];
}

function codex_calls(run) {
  const up = path.relative(run.cwd, run.project);
  const at = (file) => (up ? `${up}/${file}` : file);
  const patch = (lines) => ["*** Begin Patch", ...lines, "*** End Patch", ""].join("\n");
  return [
    {
      name: "apply_patch",
      input: patch([
        `*** Update File: ${at(k_outside_file)}`,
        "@@",
        " def handle():",
        "-    return 1",
        "+    return 2",
        `*** Add File: ${at("db/migrations/002_more.sql")}`,
        "+ALTER TABLE t ADD c int;",
      ]),
    },
    {
      name: "apply_patch",
      input: patch([`*** Add File: ${at("db/migrations/003_again.sql")}`, "+SELECT 1;"]),
    },
    {
      name: "apply_patch",
      input: patch([
        `*** Update File: ${at(k_outside_file)}`, "@@", " def handle():", "-    return 2", "+    return 3",
      ]),
    },
  ];
}

const k_tools = {
  "claude-code": {
    hook_file: ".claude/settings.json",
    skills_dir: ".claude/skills",
    endpoint: "/v1/messages",
    // Edit and Write need the edits accepted in advance when there is no one to ask.
    command: (prompt) => [path.join(k_bin, "claude"), ["-p", prompt, "--permission-mode", "acceptEdits"]],
    env: (run, port) => ({
      ANTHROPIC_BASE_URL: `http://127.0.0.1:${port}`,
      ANTHROPIC_API_KEY: "dummy",
      CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: "1",
      DISABLE_AUTOUPDATER: "1",
    }),
    find_context: claude_context_found,
    find_tool_context: claude_tool_context_found,
    context_texts: message_texts,
    tool_calls: claude_calls,
    tool_use_matcher: "Read|Edit|Write",
    skills_listed: claude_skills_listed,
    problems: (stderr) => stderr.split("\n").filter((line) => line.trim() !== ""),
  },
  codex: {
    hook_file: ".codex/hooks.json",
    skills_dir: ".agents/skills",
    endpoint: "/v1/responses",
    command: (prompt) => [
      path.join(k_bin, "codex"),
      ["exec", "--skip-git-repo-check", "--dangerously-bypass-hook-trust", prompt],
    ],
    env: (run) => ({ CODEX_HOME: run.codex_home, MOCK_MODEL_KEY: "dummy" }),
    prepare: write_codex_config,
    find_context: codex_context_found,
    find_tool_context: (body, _call, context) => codex_context_found(body, "PreToolUse", context),
    context_texts: codex_developer_texts,
    tool_calls: codex_calls,
    tool_use_matcher: "apply_patch",
    skills_listed: codex_skills_listed,
    // Codex names a skill it rejects, and any other failure, on a line with the
    // level ERROR (after a timestamp for its log lines).
    problems: (stderr) => stderr.split("\n").filter((line) => /(^|\s)ERROR\b/.test(line)),
  },
};

const k_scenarios = [
  { title: "Claude Code", tool: "claude-code", subdir: "" },
  { title: "Codex", tool: "codex", subdir: "" },
  { title: "Codex started in a subdirectory", tool: "codex", subdir: "src/app" },
  {
    title: "Claude Code in a repository pinned to recommended@1",
    tool: "claude-code",
    subdir: "",
    suite: "recommended@1",
  },
  {
    title: "Claude Code in a repository that relies on the catalog alone",
    tool: "claude-code",
    catalog_alone: true,
  },
  { title: "Codex in a repository that relies on the catalog alone", tool: "codex", catalog_alone: true },
];

// A repository that keeps the older suite, with the selection settings that
// `init` writes set by hand, and a standard of its own whose keyword "fail"
// the prompt has only as "fails".
const k_pinned_config =
  "version: 1\nsuites: [recommended@1]\nkeyword-forms: inflected\nsession-index: true\n";
const k_inflected_standard = {
  id: "failures-name-their-cause",
  rule: "Name the cause of a failure in its message, not only the symptom.",
};

// ---------------------------------------------------------------------------
// What each tool put into its model request

function claude_context_found(body, event, context) {
  const wanted = `${event} hook additional context: ${context}`;
  return message_texts(body).some((text) => text.includes(wanted));
}

// Claude Code names the tool with the event: "PreToolUse:Read hook additional context: ...".
function claude_tool_context_found(body, call, context) {
  const wanted = `PreToolUse:${call.name} hook additional context: ${context}`;
  return message_texts(body).some((text) => text.includes(wanted));
}

function claude_skills_listed(body, skill) {
  const wanted = `\n- ${skill.name}: ${skill.description}\n`;
  return message_texts(body).some((text) => `${text}\n`.includes(wanted));
}

function codex_developer_texts(body) {
  const texts = [];
  for (const item of body?.input ?? []) {
    if (item.type === "message" && item.role === "developer") {
      for (const part of item.content ?? []) {
        if (typeof part.text === "string") {
          texts.push(part.text);
        }
      }
    }
  }
  return texts;
}

function codex_context_found(body, _event, context) {
  return codex_developer_texts(body).some((text) => text === context);
}

// Codex lists a skill by name and by a path below one of its skill roots.
function codex_skills_listed(body, skill, skills_dir) {
  const texts = codex_developer_texts(body).join("\n");
  const root = texts.match(new RegExp(`^- \`(r\\d+)\` = \`${escape_regex(skills_dir)}\`$`, "m"));
  if (!root) {
    return false;
  }
  const line = `- ${skill.name}: (file: ${root[1]}/${skill.dir}/SKILL.md)`;
  return texts.split("\n").includes(line);
}

// ---------------------------------------------------------------------------
// One scenario: a fresh repository, wired by quillstead, and one prompt.

function make_scenario_run(root, scenario) {
  const variant =
    (scenario.subdir ? "-subdir" : "") + (scenario.suite ? `-${scenario.suite}` : "") +
    (scenario.catalog_alone ? "-catalog-alone" : "");
  const run = make_run(root, scenario.tool + variant, scenario.subdir);
  run.codex_home = path.join(run.base, "codex-home");
  fs.mkdirSync(run.codex_home);
  return run;
}

function wire_repository(run, scenario, binary) {
  const env = base_env(run, binary);
  const git = run_quick("git", ["init", "-q"], run.project, env);
  if (!check("the project is a git repository", git.status === 0, git.stderr)) {
    return false;
  }
  const init = run_quick(binary, ["init"], run.project, env);
  check(
    "init scaffolds the repository",
    init.status === 0 &&
      init.stdout === "quillstead init: quillstead.yaml created, docs/quillstead/example.md created\n",
    `status ${init.status}\n${init.stdout}${init.stderr}`,
  );
  if (scenario.suite) {
    write(path.join(run.project, "quillstead.yaml"), k_pinned_config);
  }
  const enable = run_quick(binary, ["adapters", "enable", scenario.tool], run.project, env);
  const tool = k_tools[scenario.tool];
  const hook_file = path.join(run.project, tool.hook_file);
  const skill_count = k_suite_skills[scenario.suite ?? k_default_suite];
  check(
    `adapters enable ${scenario.tool} reports the hooks and ${skill_count} skills`,
    enable.status === 0 &&
      enable.stdout ===
        `quillstead adapters enable ${scenario.tool}: quillstead.yaml updated, ` +
          `${hook_file} updated, ${skill_count} skill(s) installed\n`,
    `status ${enable.status}\n${enable.stdout}${enable.stderr}`,
  );
  const hooks = parse_json(read_or_empty(hook_file))?.hooks ?? {};
  const tool_use = { option: "pre-tool-use", name: "PreToolUse", matcher: tool.tool_use_matcher };
  for (const event of [...k_events, tool_use]) {
    const command = `quillstead adapter-hook ${scenario.tool} --event ${event.option}`;
    const wired = (hooks[event.name] ?? []).some(
      (group) =>
        group.matcher === event.matcher &&
        (group.hooks ?? []).some((handler) => handler.command === command && handler.type === "command"),
    );
    const matched = event.matcher ? ` for "${event.matcher}"` : "";
    check(`${tool.hook_file} runs "${command}"${matched}`, wired, excerpt(read_or_empty(hook_file)));
  }
  write_repository_files(run.project);
  if (scenario.suite) {
    write_inflected_standard(run.project);
  }
  const checked = run_quick(binary, ["check"], run.project, env);
  check("the repository passes check", checked.status === 0, checked.stdout + checked.stderr);
  return init.status === 0 && enable.status === 0;
}

function write_inflected_standard(project) {
  write(
    path.join(project, "docs/quillstead", `${k_inflected_standard.id}.md`),
    `---\nid: ${k_inflected_standard.id}\ntitle: Failures Name Their Cause\nkeywords: [fail]\n---\n\n` +
      `## Rule\n\n${k_inflected_standard.rule}\n`,
  );
}

// The repository that relies on the catalog alone: `init`'s configuration and
// nothing of its own. An everyday prompt about a slow page, for which
// recommended@1 has no standard, and the model writing a CI workflow: each
// must bring the catalog's standard for its subject.
const k_everyday_prompt = "The dashboard page is really slow to load. Can you speed it up?";
const k_prompt_standard = "measure-before-optimizing";
const k_workflow = {
  file: ".github/workflows/ci.yml",
  text: "name: ci\non: [push]\njobs:\n  test:\n    runs-on: ubuntu-latest\n    steps:\n      - run: make test\n",
};
const k_workflow_standard = "ci-workflow-hardening";

// The one call of the turn writes the workflow, in each tool's own way.
function workflow_calls(scenario, run) {
  if (scenario.tool === "claude-code") {
    const input = { file_path: path.join(run.project, k_workflow.file), content: k_workflow.text };
    return [{ name: "Write", input }];
  }
  const lines = k_workflow.text.trimEnd().split("\n").map((line) => `+${line}`);
  const patch = ["*** Begin Patch", `*** Add File: ${k_workflow.file}`, ...lines, "*** End Patch", ""];
  return [{ name: "apply_patch", input: patch.join("\n") }];
}

// The premise of the scenario, asked of the program itself: in a repository
// pinned to recommended@1 the prompt selects nothing beyond the must-read standards.
function check_older_suite_misses(run, binary) {
  const pinned = path.join(run.base, "pinned-to-recommended-1");
  write(path.join(pinned, "quillstead.yaml"), "version: 1\nsuites: [recommended@1]\n");
  const env = base_env(run, binary);
  const must_read = run_quick(binary, ["context"], pinned, env);
  const selected = run_quick(binary, ["context", "--prompt", k_everyday_prompt], pinned, env);
  check(
    "recommended@1 selects nothing for the prompt beyond its must-read standards",
    must_read.status === 0 && selected.status === 0 && selected.stdout === must_read.stdout,
    excerpt(selected.stdout + selected.stderr, 2000),
  );
}

// The answer of the only run of a hook event, and the context it carries.
function only_answer(run, scenario, option) {
  const runs = hook_records(run).filter(
    (record) => record.args.join(" ") === `adapter-hook ${scenario.tool} --event ${option}`,
  );
  const context = parse_json(runs[0]?.stdout ?? "")?.hookSpecificOutput?.additionalContext;
  return runs.length === 1 && runs[0].status === "0" && typeof context === "string" ? context : undefined;
}

async function run_catalog_scenario(root, scenario, binary) {
  set_scenario(scenario.title);
  const tool = k_tools[scenario.tool];
  const run = make_scenario_run(root, scenario);
  write_hook_recorder(run, binary);
  check_older_suite_misses(run, binary);
  const env = base_env(run, binary);
  const steps = [["git", ["init", "-q"]], [binary, ["init"]], [binary, ["adapters", "enable", scenario.tool]]];
  const setup = steps.map(([command, args]) => run_quick(command, args, run.project, env));
  const set_up = check(
    "git init, init and adapters enable succeed",
    setup.every((result) => result.status === 0),
    setup.map((result) => result.stdout + result.stderr).join(""),
  );
  if (!set_up) {
    return;
  }
  const calls = workflow_calls(scenario, run);
  const all_requests = await run_turn(run, scenario.tool, tool, binary, calls, {}, k_everyday_prompt);
  const requests = turn_requests(all_requests, tool);
  const prompt_context = only_answer(run, scenario, "user-prompt-submit");
  const prompt_line = `- ${k_prompt_standard}: ${catalog_rule(k_prompt_standard)}`;
  const carrying = requests.find((request) => JSON.stringify(request.body).includes(k_everyday_prompt));
  check(
    `the prompt brings ${k_prompt_standard}, and the request carries the hook's context`,
    prompt_context?.includes(prompt_line) &&
      carrying !== undefined &&
      tool.find_context(carrying.body, "UserPromptSubmit", prompt_context),
    excerpt(prompt_context ?? "no single answer of the prompt hook", 3000),
  );
  const tool_context = only_answer(run, scenario, "pre-tool-use");
  const workflow_line = `- ${k_workflow_standard}: ${catalog_rule(k_workflow_standard)}`;
  const after_call = requests.find((request) => tool_results(request.body) === 1);
  check(
    `writing ${k_workflow.file} brings ${k_workflow_standard}, and the request after the call carries it`,
    tool_context?.includes(workflow_line) &&
      after_call !== undefined &&
      tool.find_tool_context(after_call.body, calls[0], tool_context),
    excerpt(tool_context ?? "no single answer of the tool-use hook", 3000),
  );
  check(
    "the tool really wrote the workflow",
    read_or_empty(path.join(run.project, k_workflow.file)) === k_workflow.text,
  );
}

function write_codex_config(run, port) {
  write(
    path.join(run.codex_home, "config.toml"),
    [
      'model_provider = "mock"',
      // A model that Codex knows, so that it offers its apply_patch tool.
      'model = "gpt-5.5"',
      'approval_policy = "never"',
      "",
      "[model_providers.mock]",
      'name = "mock"',
      `base_url = "http://127.0.0.1:${port}/v1"`,
      'wire_api = "responses"',
      'env_key = "MOCK_MODEL_KEY"',
      "",
      `[projects.${JSON.stringify(run.project)}]`,
      'trust_level = "trusted"',
      "",
    ].join("\n"),
  );
}

function check_hook_runs(run, scenario) {
  const records = hook_records(run);
  const answers = {};
  for (const event of k_events) {
    const runs = records.filter((record) => record.args.join(" ").endsWith(`--event ${event.option}`));
    if (!check(`${event.name} hook ran once`, runs.length === 1, `${runs.length} runs`)) {
      continue;
    }
    const [record] = runs;
    const input = parse_json(record.stdin) ?? {};
    check(
      `${event.name} hook got the tool's event in ${scenario.subdir || "the project folder"}`,
      record.args.join(" ") === `adapter-hook ${scenario.tool} --event ${event.option}` &&
        record.cwd === run.cwd &&
        input.hook_event_name === event.name &&
        typeof input.session_id === "string" &&
        (event.option === "session-start" || input.prompt === k_prompt),
      `args ${record.args.join(" ")}, cwd ${record.cwd}\ninput ${excerpt(record.stdin)}`,
    );
    check(
      `${event.name} hook exited 0 silently on standard error`,
      record.status === "0" && record.stderr === "",
      `status ${record.status}, stderr ${excerpt(record.stderr)}`,
    );
    const answer = parse_json(record.stdout);
    const output = answer?.hookSpecificOutput;
    const context = output?.additionalContext;
    if (
      check(
        `${event.name} hook answered with one line of context`,
        record.stdout.endsWith("\n") &&
          record.stdout.indexOf("\n") === record.stdout.length - 1 &&
          output?.hookEventName === event.name &&
          typeof context === "string" &&
          context.length > 0,
        excerpt(record.stdout),
      )
    ) {
      answers[event.name] = { context, session_id: input.session_id };
      check(
        `${event.name} context stays within the tools' limit of ${k_context_limit} characters`,
        context.length <= k_context_limit,
        `${context.length} characters`,
      );
    }
  }
  return answers;
}

function check_prompt_context(answers, scenario) {
  check_prompt_standards(answers.UserPromptSubmit?.context ?? "", scenario.suite);
  const session_start = answers.SessionStart?.context ?? "";
  check(
    "session start offers the must-read standards",
    session_start.startsWith("Relevant project standard(s):\n- "),
    excerpt(session_start),
  );
  check_session_index(session_start);
}

// With inflected keyword forms the prompt's "fails" selects the standard whose
// keyword is "fail".
function check_inflected_context(answers) {
  const prompt = answers.UserPromptSubmit?.context ?? "";
  check(
    "the inflected form \"fails\" selects the standard with the keyword \"fail\"",
    prompt.includes(`- ${k_inflected_standard.id}: ${k_inflected_standard.rule}`),
    excerpt(prompt),
  );
}

// The requests of the tool's turn, at its model endpoint.
function turn_requests(requests, tool) {
  return requests.filter((request) => request.method === "POST" && request.url.split("?")[0] === tool.endpoint);
}

function check_model_request(all_requests, scenario, answers, run) {
  const tool = k_tools[scenario.tool];
  const requests = turn_requests(all_requests, tool);
  const carrying = requests.filter((request) => JSON.stringify(request.body).includes(k_prompt));
  const urls = all_requests.map((request) => `${request.method} ${request.url}`).join(", ");
  console.log(`# ${scenario.title}: the mock model received ${urls || "nothing"}`);
  if (!check(`the mock model got the prompt on POST ${tool.endpoint}`, carrying.length >= 1, urls)) {
    return;
  }
  const body = carrying[0].body;
  check("the request asks for a streamed answer", body.stream === true);
  for (const event of k_events) {
    const context = answers[event.name]?.context;
    check(
      `the request carries the ${event.name} context exactly as the hook printed it`,
      context !== undefined && tool.find_context(body, event.name, context),
      context === undefined ? "no context from the hook" : excerpt(context),
    );
  }
  const skills_dir = path.join(run.project, tool.skills_dir);
  const skills = installed_skills(skills_dir);
  const skill_count = k_suite_skills[scenario.suite ?? k_default_suite];
  check(
    `${skill_count} skills are installed in ${tool.skills_dir}`,
    skills.length === skill_count,
    `${skills.length}`,
  );
  const missing = skills.filter((skill) => !tool.skills_listed(body, skill, skills_dir));
  check(
    "the request lists every installed skill",
    skills.length > 0 && missing.length === 0,
    `not listed: ${missing.map((skill) => skill.dir).join(", ")}`,
  );
}

// The tool-use hook: the area's standard is in its answer to the first call
// only, reaches the request right after that call, and is in the last request
// of the turn exactly once; the file outside every glob added nothing.
function check_tool_use(run, scenario, all_requests, calls) {
  const tool = k_tools[scenario.tool];
  const args = `adapter-hook ${scenario.tool} --event pre-tool-use`;
  const runs = hook_records(run).filter((record) => record.args.join(" ") === args);
  check(
    `PreToolUse hook ran once for each of the ${calls.length} tool calls`,
    runs.length === calls.length,
    `${runs.length} runs`,
  );
  check(
    "PreToolUse hook exited 0 silently on standard error each time",
    runs.length > 0 && runs.every((record) => record.status === "0" && record.stderr === ""),
    runs.map((record) => `status ${record.status}, stderr ${excerpt(record.stderr)}`).join("\n"),
  );
  const answered = runs.filter((record) => record.stdout !== "");
  const first = answered.length === 1 ? answered[0] : undefined;
  const answer = parse_json(first?.stdout ?? "");
  const context = answer?.hookSpecificOutput?.additionalContext;
  const wanted_keys = JSON.stringify(Object.keys(answer ?? {})) === '["hookSpecificOutput"]' &&
    JSON.stringify(Object.keys(answer?.hookSpecificOutput ?? {})) === '["hookEventName","additionalContext"]';
  check(
    "only the first call got an answer: one line naming PreToolUse and the area's standard",
    first !== undefined &&
      /_s0$/.test(parse_json(first.stdin)?.tool_use_id ?? "") &&
      first.stdout.indexOf("\n") === first.stdout.length - 1 &&
      wanted_keys &&
      answer.hookSpecificOutput.hookEventName === "PreToolUse" &&
      typeof context === "string" &&
      context.includes(k_area_line),
    answered.map((record) => `${excerpt(record.stdin, 300)}\n=> ${excerpt(record.stdout)}`).join("\n"),
  );
  const requests = turn_requests(all_requests, tool);
  const after_first = requests.find((request) => tool_results(request.body) === 1);
  check(
    "the request after the first tool call carries the tool-use context exactly as the hook printed it",
    after_first !== undefined &&
      context !== undefined &&
      tool.find_tool_context(after_first.body, calls[0], context),
    after_first ? excerpt(JSON.stringify(tool.context_texts(after_first.body)), 2000) : "no such request",
  );
  check_turn_end(run, requests, calls.length, (body) => tool.context_texts(body).join("\n"));
}

async function run_scenario(root, scenario, binary) {
  if (scenario.catalog_alone) {
    return run_catalog_scenario(root, scenario, binary);
  }
  set_scenario(scenario.title);
  const tool = k_tools[scenario.tool];
  const run = make_scenario_run(root, scenario);
  write_hook_recorder(run, binary);
  if (!wire_repository(run, scenario, binary)) {
    return;
  }
  const calls = tool.tool_calls(run);
  const requests = await run_turn(run, scenario.tool, tool, binary, calls);
  const answers = check_hook_runs(run, scenario);
  check_prompt_context(answers, scenario);
  if (scenario.suite) {
    check_inflected_context(answers);
  }
  check_session_state(run, answers.UserPromptSubmit?.session_id ?? "");
  check_model_request(requests, scenario, answers, run);
  check_tool_use(run, scenario, requests, calls);
}

// ---------------------------------------------------------------------------

function check_versions(root, binary) {
  set_scenario("Setup");
  const pins = pinned_versions();
  const home = path.join(root, "version-home");
  fs.mkdirSync(home);
  const env = { PATH: `${path.dirname(process.execPath)}:/usr/bin:/bin`, HOME: home, TMPDIR: home };
  const version = (command) => run_quick(command, ["--version"], k_here, env).stdout.trim();
  const claude = version(path.join(k_bin, "claude"));
  const codex = version(path.join(k_bin, "codex"));
  console.log(`agents: ${version(binary)}; Claude Code ${claude}; ${codex}`);
  check(
    "Claude Code is the pinned version",
    claude === `${pins["@anthropic-ai/claude-code"]} (Claude Code)`,
    claude,
  );
  check("Codex is the pinned version", codex === `codex-cli ${pins["@openai/codex"]}`, codex);
}

async function main() {
  const args = process.argv.slice(2);
  const keep = args.includes("--keep");
  const only = args.find((arg) => arg.startsWith("--only="))?.slice("--only=".length).split(",");
  const binary = args.find((arg) => !arg.startsWith("--"));
  if (!binary || !fs.existsSync(binary)) {
    console.error(`usage: node agent_test.mjs QUILLSTEAD_BINARY [--keep] [--only=TOOL,...] (got ${binary ?? "nothing"})`);
    return 2;
  }
  const absolute_binary = path.resolve(binary);
  // The real path, as the tools and the hooks report their working directories.
  const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), "quillstead-agents-")));
  const clean_up = () => {
    end_all_children();
    if (!keep) {
      fs.rmSync(root, { recursive: true, force: true });
    }
  };
  // However the run ends: normally, by a signal, by the watchdog or by an error.
  process.on("exit", clean_up);
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    process.on(signal, () => process.exit(1));
  }
  const watchdog = setTimeout(() => {
    console.error(`agents: the whole run took over ${k_whole_run_timeout_ms / 60_000} minutes`);
    process.exit(1);
  }, k_whole_run_timeout_ms);
  watchdog.unref();

  check_versions(root, absolute_binary);
  for (const scenario of k_scenarios) {
    if (!only || only.includes(scenario.tool)) {
      await run_scenario(root, scenario, absolute_binary);
    }
  }
  await run_more_tools(root, absolute_binary, only);
  if (keep) {
    console.log(`agents: kept ${root}`);
  }
  const failed = failed_count();
  console.log(`agents: ${check_count() - failed} passed, ${failed} failed`);
  return failed === 0 && check_count() > 0 ? 0 : 1;
}

process.exitCode = await main();
