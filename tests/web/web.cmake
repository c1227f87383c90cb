# Browser test of the served sample, included from tests/CMakeLists.txt.
# It starts its own slapd, lighttpd and chromedriver on free loopback ports,
# so it needs no fixture and may run beside the other tests. Its output
# (logs, WML decks, failure screenshots and page sources) goes to
# tests/web in the build folder.
add_test(NAME web_browser
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/run-browser-test.sh"
                 "$<TARGET_FILE:quorlex_cgi>" "${CMAKE_CURRENT_BINARY_DIR}/web")
set_tests_properties(web_browser PROPERTIES TIMEOUT 600 LABELS web)

# The Html5 page type at a phone's width and a desktop's, every page through
# the accessibility engine and the markup checker (tests/web/checkers,
# installed by scripts/setup.sh).
add_test(NAME web_html5
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/run-browser-test.sh"
                 "$<TARGET_FILE:quorlex_cgi>" "${CMAKE_CURRENT_BINARY_DIR}/web-html5" html5_test.mjs)
set_tests_properties(web_html5 PROPERTIES TIMEOUT 600 LABELS web)

# The translated Html5 domains: right to left in Arabic, Latin names kept
# whole inside Arabic text, and the pages of Arabic and Swedish through the
# accessibility engine and the markup checker.
add_test(NAME web_i18n
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/run-browser-test.sh"
                 "$<TARGET_FILE:quorlex_cgi>" "${CMAKE_CURRENT_BINARY_DIR}/web-i18n" i18n_test.mjs)
set_tests_properties(web_i18n PROPERTIES TIMEOUT 600 LABELS web)
