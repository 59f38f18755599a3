// A stand-in for the two model APIs that Claude Code and Codex talk to. It
// listens on the loopback address only, records every request it receives and
// ends each turn with a short, fixed streamed answer, so the tools run fully
// offline and the test can read exactly what they would have sent a model.
// Given a script of tool calls, it first answers with those, one per request,
// so that the tool really runs them; a request is placed in the script by the
// number of tool results it carries. The APIs of the other agent tools are in
// mock_more_apis.mjs.

import http from "node:http";

import { answer_more_apis } from "./mock_more_apis.mjs";

const k_answer = "Quarantine it with a tracked issue and find the cause.";

// Server-sent events: one "event:" line and one "data:" line per event.
function sse(events) {
  return events.map(([type, data]) => `event: ${type}\ndata: ${JSON.stringify(data)}\n\n`).join("");
}

// The smallest stream that Claude Code accepts as a finished turn, or with a
// call as a turn that asks for that tool call.
function messages_stream(call, step) {
  const usage = { input_tokens: 1, output_tokens: 1 };
  const block = call
    ? [
        ["content_block_start", {
          type: "content_block_start", index: 0,
          content_block: { type: "tool_use", id: `toolu_mock_s${step}`, name: call.name, input: {} },
        }],
        ["content_block_delta", {
          type: "content_block_delta", index: 0,
          delta: { type: "input_json_delta", partial_json: JSON.stringify(call.input) },
        }],
      ]
    : [
        ["content_block_start", {
          type: "content_block_start", index: 0, content_block: { type: "text", text: "" },
        }],
        ["content_block_delta", {
          type: "content_block_delta", index: 0, delta: { type: "text_delta", text: k_answer },
        }],
      ];
  return sse([
    ["message_start", {
      type: "message_start",
      message: {
        id: `msg_mock_s${step}`, type: "message", role: "assistant", model: "mock-model",
        content: [], stop_reason: null, stop_sequence: null, usage,
      },
    }],
    ...block,
    ["content_block_stop", { type: "content_block_stop", index: 0 }],
    ["message_delta", {
      type: "message_delta",
      delta: { stop_reason: call ? "tool_use" : "end_turn", stop_sequence: null }, usage,
    }],
    ["message_stop", { type: "message_stop" }],
  ]);
}

// The smallest stream that Codex accepts as a finished turn, or with a call
// as a turn that asks for that call of a freeform tool (apply_patch).
function responses_stream(call, step) {
  const usage = {
    input_tokens: 1, input_tokens_details: { cached_tokens: 0 },
    output_tokens: 1, output_tokens_details: { reasoning_tokens: 0 }, total_tokens: 2,
  };
  const completed = [
    "response.completed", { type: "response.completed", response: { id: `resp_mock_s${step}`, usage } },
  ];
  const created = ["response.created", { type: "response.created", response: { id: `resp_mock_s${step}` } }];
  if (call) {
    const item = {
      type: "custom_tool_call", id: `ctc_mock_s${step}`, call_id: `call_mock_s${step}`,
      name: call.name, input: call.input, status: "completed",
    };
    return sse([
      created,
      ["response.output_item.added", { type: "response.output_item.added", output_index: 0, item }],
      ["response.output_item.done", { type: "response.output_item.done", output_index: 0, item }],
      completed,
    ]);
  }
  const item = {
    type: "message", id: "msg_mock", role: "assistant", status: "completed",
    content: [{ type: "output_text", text: k_answer, annotations: [] }],
  };
  return sse([
    created,
    ["response.output_item.added", { type: "response.output_item.added", output_index: 0, item }],
    ["response.output_text.delta", {
      type: "response.output_text.delta", item_id: "msg_mock", output_index: 0,
      content_index: 0, delta: k_answer,
    }],
    ["response.output_item.done", { type: "response.output_item.done", output_index: 0, item }],
    completed,
  ]);
}

// The tool results a request carries so far, and the names of the tools it offers.
function messages_progress(body) {
  let results = 0;
  for (const message of body?.messages ?? []) {
    for (const block of Array.isArray(message.content) ? message.content : []) {
      results += block.type === "tool_result" ? 1 : 0;
    }
  }
  return { results, tools: (body?.tools ?? []).map((tool) => tool.name) };
}

function responses_progress(body) {
  const outputs = new Set(["function_call_output", "custom_tool_call_output"]);
  const results = (body?.input ?? []).filter((item) => outputs.has(item.type)).length;
  return { results, tools: (body?.tools ?? []).map((tool) => tool.name) };
}

// The script's next call for this request, or nothing: the script is done, or
// the request (a side request of the tool's own) does not offer that tool.
function next_call(script, progress) {
  const call = script[progress.results];
  return call && progress.tools.includes(call.name) ? call : null;
}

function parse_json(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function answer(request, body, response, script) {
  const path = request.url.split("?")[0];
  if (request.method === "POST" && path === "/v1/messages") {
    const progress = messages_progress(body);
    response.writeHead(200, { "content-type": "text/event-stream" });
    response.end(messages_stream(next_call(script, progress), progress.results));
  } else if (request.method === "POST" && path === "/v1/responses") {
    const progress = responses_progress(body);
    response.writeHead(200, { "content-type": "text/event-stream" });
    response.end(responses_stream(next_call(script, progress), progress.results));
  } else {
    response.writeHead(404, { "content-type": "application/json" });
    response.end(JSON.stringify({ error: { type: "not_found", message: `no mock for ${path}` } }));
  }
}

// Starts the mock on 127.0.0.1 with a port chosen by the system. Resolves to
// { port, requests, close() }; `requests` fills with { method, url, body }
// records, `body` being the parsed JSON or null. `script` lists the tool calls
// to ask for first, each { name, input }: the tool's input object (Claude
// Code's, a Gemini function's arguments, a chat completions function's), or
// the text of a freeform tool (Codex's or Copilot CLI's apply_patch).
export function start_mock_model(script = []) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      const body = parse_json(text);
      requests.push({ method: request.method, url: request.url, body });
      if (!answer_more_apis(request, body, response, k_answer, script)) {
        answer(request, body, response, script);
      }
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      resolve({
        port: server.address().port,
        requests,
        close: () => new Promise((done) => {
          server.closeAllConnections();
          server.close(() => done());
        }),
      });
    });
  });
}
