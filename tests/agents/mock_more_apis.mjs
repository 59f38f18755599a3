// The model APIs of Gemini CLI (generateContent and its streamed form) and of
// the tools that speak OpenAI's chat completions (GitHub Copilot CLI, Qwen
// Code), each answering with the same short, fixed text as the mock in
// mock_model.mjs.

const k_usage_gemini = { promptTokenCount: 1, candidatesTokenCount: 1, totalTokenCount: 2 };

function gemini_candidate(text) {
  return {
    candidates: [{ content: { role: "model", parts: [{ text }] }, finishReason: "STOP", index: 0 }],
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

function chat_stream(text) {
  const usage = { prompt_tokens: 1, completion_tokens: 1, total_tokens: 2 };
  const chunks = [
    chat_chunk({ role: "assistant", content: text }, null),
    chat_chunk({}, "stop"),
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

// Answers the request when it is for one of these APIs; false otherwise.
export function answer_more_apis(request, body, response, text) {
  const path = request.url.split("?")[0];
  if (request.method !== "POST") {
    return false;
  }
  if (/^\/v1beta\/models\/[^/]+:generateContent$/.test(path)) {
    send_json(response, gemini_candidate(k_router_answer));
  } else if (/^\/v1beta\/models\/[^/]+:streamGenerateContent$/.test(path)) {
    send_events(response, `data: ${JSON.stringify(gemini_candidate(text))}\n\n`);
  } else if (path === "/v1/chat/completions") {
    if (body?.stream === true) {
      send_events(response, chat_stream(text));
    } else {
      send_json(response, chat_completion(text));
    }
  } else {
    return false;
  }
  return true;
}
