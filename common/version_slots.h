/* The slots of the Windows stub's version resource, as the resource script
 * writes them and the builder finds and fills them: each an ASCII text of
 * its field's capacity less one, so the string with its terminator takes
 * exactly the capacity in UTF-16 units. Plain #defines: the resource
 * compiler reads this file too. */
#pragma once

#define KV_VERSION_PRODUCT_SLOT "@kvslot:ProductName@..........................................."
#define KV_VERSION_COMPANY_SLOT "@kvslot:CompanyName@..........................................................................................................."
#define KV_VERSION_DESCRIPTION_SLOT "@kvslot:FileDescription@......................................................................................................."
#define KV_VERSION_FILE_VERSION_SLOT "@kvslot:FileVersion@..."
#define KV_VERSION_PRODUCT_VERSION_SLOT "@kvslot:ProductVersion@"
