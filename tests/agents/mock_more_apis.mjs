// The model APIs of Gemini CLI (generateContent and its streamed form) and of
// the tools that speak OpenAI's chat completions (GitHub Copilot CLI, Qwen
// Code), each answering with the same short, fixed text as the mock in
// mock_model.mjs. Given a script of tool calls, a turn first asks for those,
// one per request, placed by the number of tool results the request carries.

const k_usage_gemini = { promptTokenCount: 1, candidatesTokenCount: 1, totalTokenCount: 2 };

function gemini_candidate(text, call = null) {
  const parts = call ? [{ functionCall: { name: call.name, args: call.input } }] : [{ text }];
  return {
    candidates: [{ content: { role: "model", parts }, finishReason: "STOP", index: 0 }],
    usageMetadata: k_usage_gemini,
  };
}

// Gemini CLI's router asks a small model how hard the prompt is before the
// turn; without a score in this form it logs a stack trace and goes on.
const k_router_answer = JSON.stringify({
  complexity_reasoning: "A short question about a practice.",
  complexity_score: 10,
});

function chat_chunk(delta, finish_reason, extra = {}) {
  return {
    id: "chatcmpl-mock", object: "chat.completion.chunk", created: 0, model: "mock-model",
    choices: [{ index: 0, delta, finish_reason }],
    ...extra,
  };
}

// A freeform tool's input is its text (Copilot CLI's apply_patch); a function's is an object.
function chat_tool_call(call, step) {
  const id = `call_mock_s${step}`;
  if (typeof call.input === "string") {
    return { index: 0, id, type: "custom", custom: { name: call.name, input: call.input } };
  }
  return { index: 0, id, type: "function", function: { name: call.name, arguments: JSON.stringify(call.input) } };
}

function chat_stream(text, call, step) {
  const usage = { prompt_tokens: 1, completion_tokens: 1, total_tokens: 2 };
  const chunks = [
    call
      ? chat_chunk({ role: "assistant", content: null, tool_calls: [chat_tool_call(call, step)] }, null)
      : chat_chunk({ role: "assistant", content: text }, null),
    chat_chunk({}, call ? "tool_calls" : "stop"),
    { ...chat_chunk({}, null), choices: [], usage },
  ];
  return chunks.map((chunk) => `data: ${JSON.stringify(chunk)}\n\n`).join("") + "data: [DONE]\n\n";
}

function chat_completion(text) {
  return {
    id: "chatcmpl-mock", object: "chat.completion", created: 0, model: "mock-model",
    choices: [{ index: 0, message: { role: "assistant", content: text }, finish_reason: "stop" }],
    usage: { prompt_tokens: 1, completion_tokens: 1, total_tokens: 2 },
  };
}

function send_json(response, value) {
  response.writeHead(200, { "content-type": "application/json" });
  response.end(JSON.stringify(value));
}

function send_events(response, text) {
  response.writeHead(200, { "content-type": "text/event-stream" });
  response.end(text);
}

// The tool results a request carries so far, and the names of the tools it offers.
function gemini_progress(body) {
  const parts = (body?.contents ?? []).flatMap((content) => content.parts ?? []);
  const tools = (body?.tools ?? []).flatMap((tool) => tool.functionDeclarations ?? []);
  return {
    results: parts.filter((part) => part.functionResponse).length,
    tools: tools.map((declaration) => declaration.name),
  };
}

function chat_progress(body) {
  return {
    results: (body?.messages ?? []).filter((message) => message.role === "tool").length,
    tools: (body?.tools ?? []).map((tool) => tool.function?.name ?? tool.custom?.name),
  };
}

// The script's next call for this request, or nothing: the script is done, or
// the request (a side request of the tool's own) does not offer that tool.
function next_call(script, progress) {
  const call = script[progress.results];
  return call && progress.tools.includes(call.name) ? call : null;
}

// Answers the request when it is for one of these APIs; false otherwise.
// `script` lists the tool calls to ask for first, each { name, input }.
export function answer_more_apis(request, body, response, text, script = []) {
  const path = request.url.split("?")[0];
  if (request.method !== "POST") {
    return false;
  }
  if (/^\/v1beta\/models\/[^/]+:generateContent$/.test(path)) {
    send_json(response, gemini_candidate(k_router_answer));
  } else if (/^\/v1beta\/models\/[^/]+:streamGenerateContent$/.test(path)) {
    const call = next_call(script, gemini_progress(body));
    send_events(response, `data: ${JSON.stringify(gemini_candidate(text, call))}\n\n`);
  } else if (path === "/v1/chat/completions") {
    if (body?.stream === true) {
      const progress = chat_progress(body);
      send_events(response, chat_stream(text, next_call(script, progress), progress.results));
    } else {
      send_json(response, chat_completion(text));
    }
  } else {
    return false;
  }
  return true;
}
