# Browser test of the served sample, included from tests/CMakeLists.txt.
# It starts its own slapd, lighttpd and chromedriver on free loopback ports,
# so it needs no fixture and may run beside the other tests. Its output
# (logs, WML decks, failure screenshots and page sources) goes to
# tests/web in the build folder.
add_test(NAME web_browser
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/run-browser-test.sh"
                 "$<TARGET_FILE:quorlex_cgi>" "${CMAKE_CURRENT_BINARY_DIR}/web")
set_tests_properties(web_browser PROPERTIES TIMEOUT 600 LABELS web)
