/* The native plug-in interface.  A unit the interpreter does not know is
 * served by "./<unit>.so" in the working folder when that library exports
 * VANTRELLINKHOOK.  The hook is called once, with the library's handle, the
 * compiler reference and five callbacks; it declares the unit's routines,
 * types, classes and properties by calling the callbacks before it returns,
 * passing the handle and the compiler reference back unchanged.
 *
 * Every argument is 64 bits wide; strings are NUL-terminated 8-bit strings
 * that the host copies before it uses them.
 *
 * Native routines:   void proc(void **args);
 *                    void func(void **args, void *result);
 * args holds one address per declared parameter, in order (the script's own
 * variable for var and const parameters).  A String argument is the address
 * of a variable holding a pointer to NUL-terminated characters (nil for '').
 * For a method (header "Class.Name(...)") args[0] is the address of the
 * variable that holds Self. */
#ifndef VANTREL_PLUGIN_H
#define VANTREL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the procedure Header (without the word "procedure"), whose code
 * is the library's export ExportName. */
typedef void (*AGP_t)(uint64_t dll, uint64_t sender, const char *exportname, const char *header);
/* Declares the function Header (without the word "function", ending with
 * the result type), whose code is the library's export ExportName. */
typedef void (*AGF_t)(uint64_t dll, uint64_t sender, const char *exportname, const char *header);
/* Declares the global type TypeName from the type text TypeText. */
typedef void (*AGT_t)(uint64_t sender, const char *typetext, const char *typename_);
/* Declares the script class TypeName over the parent type Ancestor. */
typedef void (*AGC_t)(uint64_t sender, const char *typename_, const char *ancestor);
/* Declares the property Property of type PropType on class TypeName: the
 * getter "TypeName.getProperty():PropType" from the export Reader and the
 * setter "TypeName.setProperty(const Value:PropType)" from the export
 * Writer.  An accessor whose name is NULL, empty or not exported is not
 * declared. */
typedef void (*AGCV_t)(uint64_t dll, uint64_t sender, const char *typename_, const char *property,
                       const char *proptype, const char *reader, const char *writer);

typedef void (*VANTRELLINKHOOK_t)(uint64_t dll, uint64_t sender, AGP_t agp, AGF_t agf, AGT_t agt, AGC_t agc,
                                  AGCV_t agcv);

#define VANTREL_LINK_HOOK_NAME "VANTRELLINKHOOK"

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_PLUGIN_H */
