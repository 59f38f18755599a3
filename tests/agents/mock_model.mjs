// A stand-in for the two model APIs that Claude Code and Codex talk to. It
// listens on the loopback address only, records every request it receives and
// ends each turn with a short, fixed streamed answer, so the tools run fully
// offline and the test can read exactly what they would have sent a model.
// The APIs of the other agent tools are in mock_more_apis.mjs.

import http from "node:http";

import { answer_more_apis } from "./mock_more_apis.mjs";

const k_answer = "Quarantine it with a tracked issue and find the cause.";

// Server-sent events: one "event:" line and one "data:" line per event.
function sse(events) {
  return events.map(([type, data]) => `event: ${type}\ndata: ${JSON.stringify(data)}\n\n`).join("");
}

// The smallest stream that Claude Code accepts as a finished turn.
function messages_stream() {
  const usage = { input_tokens: 1, output_tokens: 1 };
  return sse([
    ["message_start", {
      type: "message_start",
      message: {
        id: "msg_mock", type: "message", role: "assistant", model: "mock-model",
        content: [], stop_reason: null, stop_sequence: null, usage,
      },
    }],
    ["content_block_start", {
      type: "content_block_start", index: 0, content_block: { type: "text", text: "" },
    }],
    ["content_block_delta", {
      type: "content_block_delta", index: 0, delta: { type: "text_delta", text: k_answer },
    }],
    ["content_block_stop", { type: "content_block_stop", index: 0 }],
    ["message_delta", {
      type: "message_delta", delta: { stop_reason: "end_turn", stop_sequence: null }, usage,
    }],
    ["message_stop", { type: "message_stop" }],
  ]);
}

// The smallest stream that Codex accepts as a finished turn.
function responses_stream() {
  const item = {
    type: "message", id: "msg_mock", role: "assistant", status: "completed",
    content: [{ type: "output_text", text: k_answer, annotations: [] }],
  };
  const usage = {
    input_tokens: 1, input_tokens_details: { cached_tokens: 0 },
    output_tokens: 1, output_tokens_details: { reasoning_tokens: 0 }, total_tokens: 2,
  };
  return sse([
    ["response.created", { type: "response.created", response: { id: "resp_mock" } }],
    ["response.output_item.added", { type: "response.output_item.added", output_index: 0, item }],
    ["response.output_text.delta", {
      type: "response.output_text.delta", item_id: "msg_mock", output_index: 0,
      content_index: 0, delta: k_answer,
    }],
    ["response.output_item.done", { type: "response.output_item.done", output_index: 0, item }],
    ["response.completed", { type: "response.completed", response: { id: "resp_mock", usage } }],
  ]);
}

function parse_json(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function answer(request, response) {
  const path = request.url.split("?")[0];
  if (request.method === "POST" && path === "/v1/messages") {
    response.writeHead(200, { "content-type": "text/event-stream" });
    response.end(messages_stream());
  } else if (request.method === "POST" && path === "/v1/responses") {
    response.writeHead(200, { "content-type": "text/event-stream" });
    response.end(responses_stream());
  } else {
    response.writeHead(404, { "content-type": "application/json" });
    response.end(JSON.stringify({ error: { type: "not_found", message: `no mock for ${path}` } }));
  }
}

// Starts the mock on 127.0.0.1 with a port chosen by the system. Resolves to
// { port, requests, close() }; `requests` fills with { method, url, body }
// records, `body` being the parsed JSON or null.
export function start_mock_model() {
  const requests = [];
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      const body = parse_json(text);
      requests.push({ method: request.method, url: request.url, body });
      if (!answer_more_apis(request, body, response, k_answer)) {
        answer(request, response);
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
