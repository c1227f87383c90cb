/*
 * The bare search: what a search costs the directory and its client
 * library alone, on a connection that is already open and bound. It binds
 * anonymously once, then runs the same subtree search ROUNDS times and
 * reads every value of every entry it receives, as a program that shows
 * them would.
 *
 * Usage: bare URI BASE FILTER ROUNDS
 *
 * Prints the number of entries of one search ("entries N"), then the
 * wall-clock microseconds of each round, one a line. Each round is one
 * call of search_and_read, so that callgrind can dump before every call
 * and count one round alone.
 */
#define _POSIX_C_SOURCE 200809L
#include <ldap.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Where the bytes read go, so that the compiler keeps the reading. */
static volatile unsigned sink;

static long long now_microseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

/* Touches every byte, so that no value is left unread. */
static unsigned read_bytes(const struct berval* value)
{
    unsigned sum = 0;
    for (ber_len_t i = 0; i < value->bv_len; ++i) {
        sum += (unsigned char)value->bv_val[i];
    }
    return sum;
}

/* The name and every value of every attribute, in one pass over the entry
 * and without copies: the cheapest reading the client library offers. */
static unsigned read_entry(LDAP* ldap, LDAPMessage* entry)
{
    BerElement* position = NULL;
    struct berval dn, name;
    BerVarray values = NULL;
    if (ldap_get_dn_ber(ldap, entry, &position, &dn) != LDAP_SUCCESS) {
        return 0;
    }
    unsigned sum = read_bytes(&dn);
    while (ldap_get_attribute_ber(ldap, entry, position, &name, &values) == LDAP_SUCCESS && name.bv_val != NULL) {
        sum += read_bytes(&name);
        for (int i = 0; values != NULL && values[i].bv_val != NULL; ++i) {
            sum += read_bytes(&values[i]);
        }
        ber_memfree(values);
        values = NULL;
    }
    ber_free(position, 0);
    return sum;
}

/* One round: the search and the reading of its entries; the number of
 * entries, or -1 when the search failed. */
__attribute__((noinline)) static int search_and_read(LDAP* ldap, const char* base, const char* filter,
                                                     unsigned* sum)
{
    LDAPMessage* result = NULL;
    int code = ldap_search_ext_s(ldap, base, LDAP_SCOPE_SUBTREE, filter, NULL, 0, NULL, NULL, NULL,
                                 LDAP_NO_LIMIT, &result);
    if (code != LDAP_SUCCESS) {
        fprintf(stderr, "bare: %s\n", ldap_err2string(code));
        ldap_msgfree(result);
        return -1;
    }
    int entries = 0;
    for (LDAPMessage* entry = ldap_first_entry(ldap, result); entry != NULL;
         entry = ldap_next_entry(ldap, entry)) {
        *sum += read_entry(ldap, entry);
        ++entries;
    }
    ldap_msgfree(result);
    return entries;
}

int main(int argc, char** argv)
{
    LDAP* ldap = NULL;
    const int version = LDAP_VERSION3;
    struct berval anonymous = {0, NULL};
    unsigned sum = 0;

    if (argc != 5 || atoi(argv[4]) < 1) {
        fprintf(stderr, "usage: bare URI BASE FILTER ROUNDS\n");
        return 2;
    }
    const int rounds = atoi(argv[4]);
    if (ldap_initialize(&ldap, argv[1]) != LDAP_SUCCESS) {
        fprintf(stderr, "bare: cannot use %s\n", argv[1]);
        return 1;
    }
    ldap_set_option(ldap, LDAP_OPT_PROTOCOL_VERSION, &version);
    int code = ldap_sasl_bind_s(ldap, NULL, LDAP_SASL_SIMPLE, &anonymous, NULL, NULL, NULL);
    if (code != LDAP_SUCCESS) {
        fprintf(stderr, "bare: %s\n", ldap_err2string(code));
        ldap_unbind_ext_s(ldap, NULL, NULL);
        return 1;
    }
    long long* times = calloc((size_t)rounds, sizeof *times);
    int entries = 0;
    for (int round = 0; round < rounds && entries >= 0; ++round) {
        const long long start = now_microseconds();
        entries = search_and_read(ldap, argv[2], argv[3], &sum);
        times[round] = now_microseconds() - start;
    }
    ldap_unbind_ext_s(ldap, NULL, NULL);
    if (entries < 0) {
        free(times);
        return 1;
    }
    printf("entries %d\n", entries);
    for (int round = 0; round < rounds; ++round) {
        printf("%lld\n", times[round]);
    }
    free(times);
    sink = sum;
    return 0;
}
