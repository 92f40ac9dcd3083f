#pragma once
// Small helpers the tests share: whole files in and out, and running the event
// loop until something has happened.

#include <functional>
#include <string>

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// Runs the event loop until the condition holds; the limit only keeps a broken
// build from hanging, it is not a measure of speed. Qt tests only (RunUntil.cpp).
bool RunUntil(const std::function<bool()>& condition, int limitMs = 10000);
