/* Resources carried by a plug-in library, and the effect declaration among
 * them, which the host reads from the library file before it loads it.
 *
 * A shared library on this platform has no resource table, so each resource
 * is an ELF section of its own that holds exactly the resource's bytes, named
 * after the resource: ".rsrc.<type>.<identifier>.<language>", the type four
 * characters, identifier and language in decimal (".rsrc.PIPL.16000.1033"). */
#ifndef HOSTSDK_RESOURCES_H
#define HOSTSDK_RESOURCES_H

#include <stdint.h>

#define PF_RESOURCE_SECTION_PREFIX ".rsrc."
#define PF_RESOURCE_SECTION(type, id, language) \
    PF_RESOURCE_SECTION_TEXT_(type, id, language)
#define PF_RESOURCE_SECTION_TEXT_(type, id, language) \
    PF_RESOURCE_SECTION_PREFIX type "." #id "." #language

/* The effect declaration: a property list of type "PIPL". */
#define PF_DECLARATION_TYPE "PIPL"
#define PF_DECLARATION_ID 16000
#define PF_DECLARATION_LANGUAGE 1033 /* English (United States) */
#define PF_DECLARATION_SECTION \
    PF_RESOURCE_SECTION(PF_DECLARATION_TYPE, PF_DECLARATION_ID, PF_DECLARATION_LANGUAGE)

/* A four-character code as the declaration stores it: a 32-bit number with
 * the first character in the most significant byte, written little-endian,
 * so that its bytes appear reversed ("kind" is stored as d, n, i, k). */
#define PF_FOURCC(a, b, c, d)                                                      \
    ((uint32_t)(uint8_t)(a) << 24 | (uint32_t)(uint8_t)(b) << 16 |                 \
     (uint32_t)(uint8_t)(c) << 8 | (uint32_t)(uint8_t)(d))

#endif
