// The web page around the program (web/page.js), which the program tells what happens: each message is a
// function of the page's Module, called with one or two texts, and left out where the page has none.
#pragma once

void tellPage(const char* function, const char* first, const char* second = nullptr);
