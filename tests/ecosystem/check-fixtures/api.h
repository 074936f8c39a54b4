/**Mark here api */
