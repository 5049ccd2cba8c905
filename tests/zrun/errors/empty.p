{ a comment }
