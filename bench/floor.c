/*
 * The benchmark's floor: the least a CGI program that searches a directory
 * can do. It binds anonymously, runs one subtree search for all attributes
 * and writes the number of entries it received as a plain-text response.
 *
 * Usage: floor URI BASE FILTER
 *        floor      (as a web server's CGI program: URI and BASE from the
 *                   environment's FLOOR_URI and FLOOR_BASE, the filter as
 *                   the query string, taken as it is)
 *
 * The benchmarks build it with the system's C compiler and libldap and
 * time it beside quorlex.cgi, so the two pay the same process start, the
 * same connection and the same server work.
 */
#include <ldap.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    LDAP* ldap = NULL;
    LDAPMessage* result = NULL;
    const int version = LDAP_VERSION3;
    struct berval anonymous = {0, NULL};
    const char* uri = argc == 4 ? argv[1] : getenv("FLOOR_URI");
    const char* base = argc == 4 ? argv[2] : getenv("FLOOR_BASE");
    const char* filter = argc == 4 ? argv[3] : getenv("QUERY_STRING");
    int code;

    if ((argc != 4 && argc != 1) || uri == NULL || base == NULL || filter == NULL) {
        fprintf(stderr, "usage: floor URI BASE FILTER\n");
        return 2;
    }
    if (ldap_initialize(&ldap, uri) != LDAP_SUCCESS) {
        fprintf(stderr, "floor: cannot use %s\n", uri);
        return 1;
    }
    ldap_set_option(ldap, LDAP_OPT_PROTOCOL_VERSION, &version);
    code = ldap_sasl_bind_s(ldap, NULL, LDAP_SASL_SIMPLE, &anonymous, NULL, NULL, NULL);
    if (code == LDAP_SUCCESS) {
        code = ldap_search_ext_s(ldap, base, LDAP_SCOPE_SUBTREE, filter, NULL, 0, NULL, NULL, NULL,
                                 LDAP_NO_LIMIT, &result);
    }
    if (code != LDAP_SUCCESS) {
        fprintf(stderr, "floor: %s\n", ldap_err2string(code));
        ldap_msgfree(result);
        ldap_unbind_ext_s(ldap, NULL, NULL);
        return 1;
    }
    printf("Content-Type: text/plain\r\n\r\nNumber of matches:%d\n", ldap_count_entries(ldap, result));
    ldap_msgfree(result);
    ldap_unbind_ext_s(ldap, NULL, NULL);
    return 0;
}
