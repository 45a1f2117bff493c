// QMGen2Contact.h - the maker's contact block that the About panel shows.
// Change it here.
#pragma once

// Seven lines separated by CR LF, the last without a line end: company,
// street, city with state and postal code, then e-mail, fax, toll-free and
// local telephone numbers.
inline constexpr char QMGEN2_CONTACT_INFO[] = "Quillmere Instruments Ltd.\r\n"
                                              "12 Example Way\r\n"
                                              "Springfield, ST 00000\r\n"
                                              "Email: support@quillmere.example\r\n"
                                              "Fax: +1 555 0100\r\n"
                                              "Toll Free: 1 800 555 0199 ext. 2\r\n"
                                              "Local: +1 555 0123 ext. 2";
