#pragma once

// Shows the wait cursor for as long as it lives (or until restaura), so the
// normal cursor comes back on every path, failures included.
class CursorEspera {
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

    void restaura();

private:
    bool m_ativo = false;
};
